// Streaming manifests: the path registry, the choice of servers, the items' text and the reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Network/Manifests.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/TempDir.h"
#include "Corvanta/Time.h"
#include "Manifests/ManifestsTesting.h"

namespace Corvanta::Streaming {
namespace {
using Manifests::FileItem;
using Manifests::ServerItem;
using Corvanta::Test::TempDir;

constexpr int64_t kMinuteNs = 60 * Time::kNsPerSecond;

// Answers n - 1 - back (never below 0) and records every n asked.
class FixedRandom : public ManifestRandomNumberGenerator {
 public:
  explicit FixedRandom(int32_t back, std::vector<int32_t>* asked) : back_(back), asked_(asked) {}
  int32_t Random(int32_t n) override {
    asked_->push_back(n);
    // With back 0 this is the highest number allowed, n - 1; with n = 400 and back 300 it is 99.
    // The floor of 0 covers a back of n or more.
    return n - 1 - back_ < 0 ? 0 : n - 1 - back_;
  }

 private:
  int32_t back_;
  // Not owned: the fixture's vector, so a test can see which totals were drawn from.
  std::vector<int32_t>* asked_;
};

// 1:30 is 90 minutes, or 5400 seconds. Text that is no time and a null pointer give 0, the same
// value as midnight.
TEST(ParseTimeOfDay, HoursAndMinutesAfterMidnight) {
  EXPECT_EQ(ParseTimeOfDay("0:00"), 0);
  EXPECT_EQ(ParseTimeOfDay("1:30"), 5400 * Time::kNsPerSecond);
  EXPECT_EQ(ParseTimeOfDay("23:59"), (23 * 60 + 59) * kMinuteNs);
  EXPECT_EQ(ParseTimeOfDay("noon"), 0);
  EXPECT_EQ(ParseTimeOfDay(nullptr), 0);
}

// Puts every path under one hash, so that only a comparison of the paths themselves can tell them
// apart.
uint64_t OneHash(const char*) { return 42; }

// Ids count up from 0 in the order of first registration. Case and a trailing slash make no
// difference, and FindPathId looks a path up without registering it. Once closed, the registry
// still returns the ids it has but answers -1 for a new path.
TEST(PathRegistry, OneIdPerPathWhateverItsSpelling) {
  TempDir temp;
  PathRegistry registry;
  const std::string a = temp.Join("Tomes/Data.vrk"), b = temp.Join("Tomes/Other.vrk");
  EXPECT_EQ(registry.FindPathId(a.c_str()), -1);
  EXPECT_EQ(registry.GetPathId(a.c_str()), 0);
  EXPECT_EQ(registry.GetPathId(b.c_str()), 1);
  EXPECT_EQ(registry.GetPathId(temp.Join("TOMES/data.VRK").c_str()), 0);
  EXPECT_EQ(registry.GetPathId((a + "/").c_str()), 0);
  EXPECT_EQ(registry.FindPathId(temp.Join("tomes/DATA.vrk").c_str()), 0);
  EXPECT_EQ(registry.FindPathId(temp.Join("Tomes/Never.vrk").c_str()), -1);
  EXPECT_EQ(registry.Size(), 2u);
  registry.SetClosed(true);
  EXPECT_EQ(registry.GetPathId(temp.Join("Tomes/Third.vrk").c_str()), -1);
  EXPECT_EQ(registry.GetPathId(b.c_str()), 1);
  EXPECT_EQ(registry.Size(), 2u);
}

// Two paths that share a hash stay two paths: one file is never served as another.
TEST(PathRegistry, PathsWithOneHashStayApart) {
  TempDir temp;
  Testing::SetPathHash(OneHash);
  PathRegistry registry;
  const int32_t a = registry.GetPathId(temp.Join("a.vrk").c_str());
  const int32_t b = registry.GetPathId(temp.Join("b.vrk").c_str());
  // The hook is not tied to this registry, so it is cleared here to keep the fixed hash out of
  // later tests.
  Testing::SetPathHash(nullptr);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

class PickServerTest : public ::testing::Test {
 protected:
  // The manifest owns the server; the returned pointer is for changing it afterwards and is good
  // while the manifest keeps it. Without slots the item keeps its default one.
  ServerItem* Add(const std::string& name, std::vector<Manifests::TimeSlot> slots = {}) {
    auto server = std::make_unique<ServerItem>(name);
    server->location = "http://" + name + "/";
    if (!slots.empty()) server->timeSlots = slots;
    ServerItem* raw = server.get();
    info.AddServer(std::move(server));
    return raw;
  }
  void Random(int32_t back) { info.SetRandomNumberGenerator(std::make_unique<FixedRandom>(back, &asked)); }
  // The wall clock at the time of day, on some day.
  void At(int32_t hour, int32_t minute) { clock.SetTimestamp(int64_t(8000) * 86400 * Time::kNsPerSecond + (hour * 60 + minute) * kMinuteNs); }

  Corvanta::Test::FakeClock clock;
  ManifestInfo info;
  std::vector<int32_t> asked;
};

TEST_F(PickServerTest, AnActiveServerOfTheDefaultSlotIsAlwaysACandidate) {
  Random(0);
  ServerItem* a = Add("a");
  At(3, 0);
  EXPECT_EQ(info.PickServer({}), "http://a/");
  EXPECT_EQ(a->useCount, 1);
  // A list of names limits the choice to those servers. If it names none that exist, the result is
  // empty and there is no fallback to the others.
  EXPECT_EQ(info.PickServer({"missing"}), "");
  a->active = false;
  EXPECT_EQ(info.PickServer({}), "");
}

// At 9:00 the slot begun at 8:00 applies, with weight 10. At 21:00 the slot of 20:00 applies, and
// its weight 0 takes the server out; at 7:00 no slot has begun yet.
TEST_F(PickServerTest, TheSlotOfTheTimeOfDayGivesTheWeight) {
  Random(0);
  Add("a", {{ParseTimeOfDay("8:00"), 10}, {ParseTimeOfDay("20:00"), 0}});
  struct Case {
    const char* name;
    int32_t hour;
    const char* chosen;
  } cases[] = {{"before the first slot", 7, ""}, {"in the first slot", 9, "http://a/"}, {"in a slot of weight 0", 21, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    At(c.hour, 0);
    EXPECT_EQ(info.PickServer({}), c.chosen);
  }
}

// The weights are added up in order, and the first server whose running total exceeds the number
// drawn wins. With totals of 100 for a and 400 for b, 99 still picks a and 100 already picks b. In
// the preferred order b reaches 300 and a 400, so 399 picks a.
TEST_F(PickServerTest, TheRandomNumberPicksByRunningWeight) {
  Add("a", {{0, 100}});
  Add("b", {{0, 300}});
  At(12, 0);
  Random(300);  // 99 of 400
  EXPECT_EQ(info.PickServer({}), "http://a/");
  Random(299);  // 100 of 400
  EXPECT_EQ(info.PickServer({}), "http://b/");
  Random(0);
  EXPECT_EQ(info.PickServer({"b", "a"}), "http://a/");  // preferred order: b first, a's total last
}

// Of seven eligible servers, the first five take part; none is written past the store.
TEST_F(PickServerTest, AtMostFiveServersTakePart) {
  for (const char* name : {"s1", "s2", "s3", "s4", "s5", "s6", "s7"}) Add(name);
  At(12, 0);
  Random(0);
  EXPECT_EQ(info.PickServer({}), "http://s5/");
  // One draw, out of five default weights of 100. Its highest value, 499, falls to the fifth
  // server; with all seven the draw would have been out of 700.
  EXPECT_EQ(asked, std::vector<int32_t>({500}));
}

// Manifest text through the reader into a manifest.
class ReaderTest : public ::testing::Test {
 protected:
  bool Read(const std::string& text, bool overHttp = false) {
    // Cleared so that the text checked afterwards comes from this read and not an earlier one.
    error.clear();
    return ReadManifest(&info, text, {temp.Path(), overHttp, "manifest"}, &error);
  }
  TempDir temp;
  ManifestInfo info;
  std::string error;
};

TEST_F(ReaderTest, FilesGetTheirPathLayoutAndDefaults) {
  ASSERT_TRUE(Read("server=one\r\n\tlocation=http://127.0.0.1:1/\r\n\tmaxretry=4\r\n"
                   "server=local\r\n\tlocation=file:///srv/\r\n"
                   "server=two\r\n\tlocation=http://127.0.0.1:2/\r\n\ttimeslotid=6:30@20\r\n\ttimeslotid=1:00@5\r\n"
                   "file=data\r\n\tname=Data.vrk\r\n\tpath=Tomes\\Sub/\r\n\tsize=100000\r\n\tblocksize=1000\r\n\tpartsize=4000\r\n"
                   "\tvalidserver=two\r\n"
                   "file=empty\n\tname=Folder\n\tpath=Tomes\n\tsize=0\n"
                   "parameter=p\r\n\tvalue=v\r\n"))
      << error;
  // The backslash and the trailing slash in the manifest's "Tomes\Sub/" are evened out when the
  // full path is built.
  FileItem* item = info.FindActiveFile(temp.Join("Tomes/Sub/Data.vrk").c_str());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->fullPath, temp.Join("Tomes/Sub/Data.vrk"));
  EXPECT_EQ(item->size, 100000);
  // Neither this nor the priority is in the manifest; these are the defaults.
  EXPECT_EQ(item->fileversion, 0);
  EXPECT_EQ(item->priority, -1);
  ASSERT_TRUE(item->layout);
  EXPECT_EQ(item->layout->blockSize, 1000);
  EXPECT_EQ(item->layout->partSize, 4000);
  // A file of size 0 with no block and part sizes has no layout, so code using the layout must
  // expect null.
  EXPECT_FALSE(info.FindActiveFile(temp.Join("Tomes/Folder").c_str())->layout);
  // The http servers join the server list in manifest order.
  ASSERT_EQ(info.Servers()->Size(), 2u);
  {
    Lock::ScopedLock hold(info.Servers()->Mutex());
    EXPECT_EQ(info.Servers()->Servers()[0].url, "http://127.0.0.1:1/");
    EXPECT_EQ(info.Servers()->Servers()[1].url, "http://127.0.0.1:2/");
  }
  ServerItem* two = info.FindServer("two");
  // The manifest names 6:30 before 1:00; the slots are kept sorted by their start.
  ASSERT_EQ(two->timeSlots.size(), 2u);
  EXPECT_EQ(two->timeSlots[0].start, ParseTimeOfDay("1:00"));
  EXPECT_EQ(two->timeSlots[1].weight, 20);
  // The retry limit is that of the server whose location the URL begins with; a URL of no known
  // server gets 10.
  EXPECT_EQ(info.GetMaxRetry("http://127.0.0.1:1/Tomes/x", 0), 4);
  EXPECT_EQ(info.GetMaxRetry("http://elsewhere/x", 0), 10);
  EXPECT_EQ(info.Parameters().at("p")->value, "v");
  // The file's URL at noon: its preferred server's location, its path and its name.
  Corvanta::Test::FakeClock noon(int64_t(8000) * 86400 * Time::kNsPerSecond + 12 * 60 * kMinuteNs);
  // At noon server two is in its slot of 6:30 with weight 20. As validserver names it alone, the
  // result does not depend on the random number.
  EXPECT_EQ(info.BuildFileURL(info.Registry().FindPathId(item->fullPath.c_str())), "http://127.0.0.1:2/Tomes/Sub/Data.vrk");
}

TEST_F(ReaderTest, UnsafeOrMalformedLinesRejectTheWholeManifest) {
  const std::string server = "server=s\r\n\tlocation=http://127.0.0.1:1/\r\n";
  struct Case {
    const char* name;
    std::string text;
    const char* line;
  } cases[] = {
      {"a name with ..", server + "file=f\r\n\tname=..\r\n\tsize=1\r\n", "line 3"},
      {"a path with ..", server + "file=f\r\n\tname=x\r\n\tpath=a/../../b\r\n\tsize=1\r\n", "line 3"},
      {"an absolute path", server + "file=f\r\n\tname=x\r\n\tpath=/etc\r\n\tsize=1\r\n", "line 3"},
      {"a NUL", server + "file=f\r\n\tname=x" + std::string(1, '\0') + "y\r\n", "line 4"},
      {"a negative size", server + "file=f\r\n\tname=x\r\n\tsize=-5\r\n", "line 3"},
      {"a size that is no number", server + "file=f\r\n\tname=x\r\n\tsize=many\r\n", "line 5"},
      {"a block size of 0", server + "file=f\r\n\tname=x\r\n\tsize=5\r\n\tblocksize=0\r\n\tpartsize=10\r\n", "line 3"},
      {"a part of no whole blocks", server + "file=f\r\n\tname=x\r\n\tsize=5\r\n\tblocksize=3\r\n\tpartsize=10\r\n", "line 3"},
      {"a location of another scheme", "server=s\r\n\tlocation=ftp://host/\r\n", "line 1"},
      {"a key outside a section", "\tlocation=http://x/\r\n", "line 1"},
      {"an unknown key", server + "file=f\r\n\tcolour=red\r\n", "line 4"},
      {"an unknown section", "files=f\r\n", "line 1"},
      {"a bad time slot", "server=s\r\n\tlocation=http://x/\r\n\ttimeslotid=25:00@1\r\n", "line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one manifest, so a server or file left behind by any rejected text would
    // show in the checks below.
    EXPECT_FALSE(Read(c.text));
    EXPECT_NE(error.find(c.line), std::string::npos) << error;
    EXPECT_TRUE(info.Files().empty());
    EXPECT_EQ(info.Servers()->Size(), 0u);
  }
  // A file location is accepted in a manifest read locally and refused in one that came over HTTP.
  // The second read uses a fresh manifest, so that the server just added cannot influence it.
  EXPECT_TRUE(Read("server=s\r\n\tlocation=file:///srv/\r\n"));
  ManifestInfo fresh;
  EXPECT_FALSE(ReadManifest(&fresh, "server=s\r\n\tlocation=file:///srv/\r\n", {temp.Path(), true, "manifest"}, &error));
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

// What the items write reads back the same.
TEST_F(ReaderTest, WrittenItemsReadBack) {
  FileItem file("data");
  // A repeated tag is added to the list. The size does not fit into 32 bits, which checks that it
  // is neither cut when parsed nor when written.
  for (auto [key, value] : {std::pair{"name", "Data.vrk"}, {"size", "123456789012"}, {"fileversion", "3"},
                            {"flags", "2"}, {"path", "Tomes/"}, {"transportitem", "t"}, {"priority", "0"},
                            {"tag", "a"}, {"tag", "b"}})
    ASSERT_TRUE(file.ParseKey(key, value));
  EXPECT_FALSE(file.ParseKey("colour", "red"));
  EXPECT_FALSE(file.ParseKey(nullptr, "x"));
  // Keys are matched without regard to case.
  EXPECT_TRUE(file.ParseKey("NAME", "Data.vrk"));
  ServerItem server("one");
  ASSERT_TRUE(server.ParseKey("location", "http://127.0.0.1:1/"));
  char text[4096];
  std::string all;
  file.Write(text, sizeof text);
  all += text;
  server.Write(text, sizeof text);
  all += text;
  ASSERT_TRUE(Read(all)) << error << "\n" << all;
  FileItem* read = info.FindActiveFile(temp.Join("Tomes/Data.vrk").c_str());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size, 123456789012);
  EXPECT_EQ(read->fileversion, 3);
  EXPECT_EQ(read->flags, 2);
  EXPECT_EQ(read->transportitem, "t");
  EXPECT_EQ(read->priority, 0);
  EXPECT_EQ(read->tag, std::vector<std::string>({"a", "b"}));
  EXPECT_EQ(info.FindServer("one")->location, "http://127.0.0.1:1/");

  FileItem empty("e");
  // An item with too little to write still ends the buffer as an empty string, so what an earlier
  // Write left there is gone.
  empty.Write(text, sizeof text);
  EXPECT_STREQ(text, "");
  Manifests::ParameterItem parameter("p");
  // Unlike the file item, a parameter without a value does not touch the buffer, so a caller
  // reusing one would find its old text there.
  std::strcpy(text, "untouched");
  parameter.Write(text, sizeof text);
  EXPECT_STREQ(text, "untouched");
  char small[16];
  file.Write(small, sizeof small);
  // Cut to the 15 characters that fit beside the closing zero: 9 for "file=data", 2 for the line
  // end, 1 for the tab and 3 of "name".
  EXPECT_STREQ(small, "file=data\r\n\tnam");
}

}  // namespace
}  // namespace Corvanta::Streaming
