/*
 * Packs small text lists into real archives on disk and checks the map that ReadInstallerPatchList
 * fills from them. PatchArchive writes a list, closes the archive and opens it again for reading,
 * so the reader meets the bytes as they come back from disk. Describe turns the resulting map into
 * strings, and Record sends an expected record through the same formatting, so the two sides
 * compare as plain text. The fixture holds the opened archives until it is destroyed, because a
 * test may read several into one map.
 */
#include "Corvanta/Installer/State/InstallerPatchList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;

// Lower, upper and mixed case, so hex of either case has to parse. As bytes the three sort kA
// (00), kC (01), kB (FF), which is the order in which a map lists them.
const char kA[] = "00112233445566778899aabbccddeeff";
const char kB[] = "FFEEDDCCBBAA99887766554433221100";
const char kC[] = "0123456789abcdef0123456789ABCDEF";

// Stricter than the reader under test: std::stoul throws on a pair without a digit and substr
// throws past the end. Expected digests must therefore be full, valid hex, which is why the "zz"
// case below expects "00".
Md5Digest Digest(const std::string& hex) {
  Md5Digest digest{};
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = uint8_t(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return digest;
}

// Records as "digest0 digest1 digest3 text2 text4" in key order, for readable failures.
std::vector<std::string> Describe(const InstallerPatchMap& map) {
  auto hex = [](const Md5Digest& digest) {
    std::string text;
    // Two hex digits and the terminator that snprintf writes.
    char pair[3];
    for (uint8_t byte : digest) {
      snprintf(pair, sizeof pair, "%02x", byte);
      text += pair;
    }
    return text;
  };
  std::vector<std::string> lines;
  for (const auto& [key, record] : map) {
    // The key repeats a field of its record, and the text below shows only the field, so a
    // mismatch has to be caught here.
    EXPECT_EQ(key, record.digest0);
    lines.push_back(hex(record.digest0) + " " + hex(record.digest1) + " " + hex(record.digest3) + " [" +
                    record.text2 + "] [" + record.text4 + "]");
  }
  return lines;
}

// Goes through a map of one entry so that Describe formats it: kB in upper case comes out in lower
// case here and in the actual result alike.
std::string Record(const std::string& d0, const std::string& d1, const std::string& d3, const std::string& text2,
                   const std::string& text4) {
  return Describe(InstallerPatchMap{{Digest(d0), {Digest(d0), Digest(d1), Digest(d3), text2, text4}}}).front();
}

const std::string kZero(32, '0');

// The derived destructor runs before the base class is destroyed, so the archives are closed while
// the temporary directory still exists.
class ReadInstallerPatchListTest : public Test::TempDirTest {
 protected:
  // A patch archive, open for reading, holding the list (none when null).
  ArchiveHandle PatchArchive(const char* list) {
    // The number keeps file names apart, since earlier archives of the same test are still open.
    const std::string path = temp.Join("Patch" + std::to_string(++count_) + ".vrk");
    std::string error;
    ArchiveHandle archive = 0;
    EXPECT_TRUE(Pack::CreateArchive(path, {}, &archive, &error)) << error;
    // This entry keeps the archive from being empty when there is no list.
    const std::string other = "other";
    EXPECT_TRUE(Pack::AddBytes(archive, "other.txt", reinterpret_cast<const uint8_t*>(other.data()), other.size(), {},
                               &error))
        << error;
    // Null and "" differ: null adds no entry, while "" adds an entry of length zero, which reads
    // as a valid list without records.
    if (list) {
      EXPECT_TRUE(Pack::AddBytes(archive, "installerpatch.lst", reinterpret_cast<const uint8_t*>(list),
                                 std::char_traits<char>::length(list), {}, &error))
          << error;
    }
    EXPECT_TRUE(Pack::CloseArchive(archive, path, &error)) << error;
    EXPECT_TRUE(Pack::OpenArchive(path, &archive, &error)) << error;
    archives_.push_back(archive);
    return archive;
  }
  ~ReadInstallerPatchListTest() override {
    for (ArchiveHandle archive : archives_) (void)SFileCloseArchive(archive);  // read only: nothing to lose
  }

 private:
  int count_ = 0;
  std::vector<ArchiveHandle> archives_;
};

// Expected records stand in key order, not line order: the line-end case writes kA, kB, kC and
// expects kA, kC, kB.
TEST_F(ReadInstallerPatchListTest, ReadsOneRecordPerLine) {
  const std::string a = kA, b = kB, c = kC;
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> records;
  } cases[] = {
      {"empty", "", {}},
      {"all five fields, further ones ignored", a + ";" + b + ";old.exe;" + c + ";new.exe;extra;more",
       {Record(kA, kB, kC, "old.exe", "new.exe")}},
      {"four ';' alone: the zero digest", ";;;;", {Record(kZero, kZero, kZero, "", "")}},
      {"missing fields are empty, nothing is trimmed", a + ";; text ", {Record(kA, kZero, kZero, " text ", "")}},
      {"one-character digests are zero", "x;y;t;z", {Record(kZero, kZero, kZero, "t", "")}},
      {"CR LF, LF, CR, blank and one-character lines; the last without an end",
       a + ";;1\r\n\r\nx\n" + b + ";;2\r\r" + c + ";;3",
       {Record(kA, kZero, kZero, "1", ""), Record(kC, kZero, kZero, "3", ""), Record(kB, kZero, kZero, "2", "")}},
      {"the same digest 0 twice: the second line's record", a + ";;first\n" + a + ";;second",
       {Record(kA, kZero, kZero, "second", "")}},
      {"only the first 32 characters of a digest; no digit counts as 0",
       a + "77;" + "zz" + std::string(30, 'f') + ";t",
       {Record(kA, "00" + std::string(30, 'f'), kZero, "t", "")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new map for each case, because reading adds to what the map already holds.
    InstallerPatchMap map;
    InstallerStatus status = ReadInstallerPatchList(map, PatchArchive(c.list.c_str()));
    EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    EXPECT_EQ(Describe(map), c.records);
  }
}

// A digest cut short would be taken as a different digest: its line is no record.
TEST_F(ReadInstallerPatchListTest, SkipsLinesWithADigestOfTwoTo31Characters) {
  const std::string a = kA, b = kB;
  // The two ends of the refused range. One character (a zero digest) and 32 characters are covered
  // by the test above.
  const std::string cut2 = "ab", cut31 = a.substr(0, 31);
  // The short digest stands in digest 0 twice, then in digest 1, then in digest 3, so a cut in any
  // of the three fields drops the line.
  for (const std::string& line : {cut2 + ";" + b + ";t;;", cut31 + ";;t", b + ";" + cut31 + ";t", b + ";;t;" + cut2}) {
    SCOPED_TRACE(line);
    InstallerPatchMap map;
    // The good line after the bad one shows that reading goes on and still succeeds.
    const std::string list = line + "\n" + a + ";;kept";
    EXPECT_EQ(ReadInstallerPatchList(map, PatchArchive(list.c_str())).level, InstallerStatus::kSuccess);
    EXPECT_EQ(Describe(map), std::vector<std::string>{Record(kA, kZero, kZero, "kept", "")});
  }
}

TEST_F(ReadInstallerPatchListTest, LaterArchivesAddToTheMapAndAMissingListLeavesItAlone) {
  InstallerPatchMap map;
  const std::string first = std::string(kA) + ";;a\n" + kB + ";;b";
  // kB is already in the map, so its record is replaced and the map stays at two entries.
  const std::string second = std::string(kB) + ";;b again";
  ASSERT_EQ(ReadInstallerPatchList(map, PatchArchive(first.c_str())).level, InstallerStatus::kSuccess);
  ASSERT_EQ(ReadInstallerPatchList(map, PatchArchive(second.c_str())).level, InstallerStatus::kSuccess);
  const std::vector<std::string> both = {Record(kA, kZero, kZero, "a", ""), Record(kB, kZero, kZero, "b again", "")};
  EXPECT_EQ(Describe(map), both);

  // Without a list the read fails and its status carries an action, but the records read before
  // survive.
  InstallerStatus status = ReadInstallerPatchList(map, PatchArchive(nullptr));
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_NE(status.action.kind, InstallerStatus::kActionNone);
  EXPECT_EQ(Describe(map), both);
}

}  // namespace
}  // namespace Corvanta::Installer
