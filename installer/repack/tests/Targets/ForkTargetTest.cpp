/*
 * Writes to a real file in a private folder through a ForkTarget, then checks which fork received
 * the bytes, what Finder info the file carries and how much disk space was counted. The fixture
 * creates the target before each test and releases it afterwards, so a test body only opens
 * handles, writes to them, and closes or discards them. WithTrailer builds the 32-byte block that
 * the target looks for at the end of a data fork, and the parameterised cases supply it whole,
 * split, misplaced or one byte short. File content and Finder info are read back only once the
 * handle is closed or discarded.
 */
#include "Corvanta/Installer/Repack/ForkTarget.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "Corvanta/Platform/FinderInfo.h"
#include "Targets/TargetFixture.h"

namespace Corvanta::Installer {
namespace {

class ForkTargetTest : public TargetTest {
 protected:
  void SetUp() override {
    // The base SetUp must run first: it resets the installer state and points targetPath at the
    // temp folder, where the relative name "Game" is looked up.
    TargetTest::SetUp();
    target = ForkTarget::Create(resolution, &uninstall, "");
    file = temp.WriteFile("Game", "");
  }
  void TearDown() override {
    // Released before the base class resets the engine and state. A test must leave the target fit
    // for a successful release, even when its opens were meant to fail.
    EXPECT_EQ(target->ReleaseTarget().level, InstallerStatus::kSuccess);
    TargetTest::TearDown();
  }
  // Opens the fork the source name names, writes the buffers one by one and closes.
  InstallerStatus WriteFork(const char* source, const std::vector<std::string>& buffers) {
    // Open wants the total before any byte is written, so the sizes are summed first: buffers of
    // 50, 40 and 10 bytes declare 100.
    uint32_t size = 0;
    for (const std::string& b : buffers) size += uint32_t(b.size());
    RepackTarget::OpenResult opened = target->Open("Game", source, size, "", 0);
    if (opened.status.level >= InstallerStatus::kError) return opened.status;
    InstallerStatus status;
    // A failed Write does not end the loop, so Close still runs and its status is merged with
    // those of the writes.
    for (const std::string& b : buffers) status.Merge(target->Write(opened.handle, b.data(), uint32_t(b.size()), 0));
    status.Merge(target->Close(opened.handle));
    return status;
  }
  std::string FinderInfo() {
    uint8_t info[Platform::kFinderInfoSize];
    EXPECT_EQ(Platform::ReadFinderInfo(file.c_str(), info), 0);
    // Ten bytes cover the type (4), the creator (4) and the Finder flags (2). The explicit length
    // keeps zero bytes in the string.
    return std::string(reinterpret_cast<const char*>(info), 10);
  }

  ForkTarget* target = nullptr;
  std::string file;
};

// Data of `size` bytes whose last 32 are a trailer with these flags, type 'TEXT' and creator 'ttxt'
// (stored little-endian, so the codes read back reversed).
std::string WithTrailer(size_t size, uint32_t flags) {
  std::string data(size, 'd');
  // The size must be at least kTrailerSize, or this pointer would lie before the start of the
  // data.
  char* t = data.data() + size - ForkTarget::kTrailerSize;
  std::memset(t, 0, ForkTarget::kTrailerSize);
  std::memcpy(t, ":VER", 4);
  // Lowest byte first: 0x2 | (4 << 16) is 0x00040002 and is stored as 02 00 04 00.
  for (int i = 0; i < 4; ++i) t[8 + i] = char(flags >> (8 * i));
  std::memcpy(t + 12, "TXET", 4);
  std::memcpy(t + 16, "txtt", 4);
  return data;
}

// What FinderInfo() returns for a file whose type, creator and flags were never set.
const std::string kNothingSet(10, '\0');

TEST_F(ForkTargetTest, ThePrefixOfTheSourceFileNameChoosesTheFork) {
  // The two names differ in separator and in the case of the prefix, and both must be understood.
  EXPECT_EQ(WriteFork("Archive\\DF.Game", {"data"}).level, InstallerStatus::kSuccess);
  EXPECT_EQ(WriteFork("Archive/rf.Game", {"resource"}).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(file), "data");
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(Platform::ResourceForkPath(file)), "resource");
  // The declared sizes, each in whole blocks.
  EXPECT_EQ(Consumed(), 8192u);
}

TEST_F(ForkTargetTest, ASourceNameWithoutAForkPrefixFails) {
  // In "DF.Data\\Game" only the folder has the prefix, which does not count. A null name must give
  // the same message as an empty one.
  for (const char* source : {"Game", "DF.Data\\Game", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(source ? source : "(null)");
    RepackTarget::OpenResult opened = target->Open("Game", source, 4, "", 0);
    EXPECT_EQ(opened.status.level, InstallerStatus::kError);
    EXPECT_NE(opened.status.message.find("Couldn't identify destination fork of \"" +
                                         PathToPosix(source ? source : "") + "\""),
              std::string::npos)
        << opened.status.message;
  }
}

TEST_F(ForkTargetTest, ForkPathsStayInsideTheTargetFolder) {
  ::mkdir(temp.Join("Game.app").c_str(), 0755);
  // With the target folder moved down into Game.app, "..\\Game" points at the file made in SetUp,
  // one level outside it.
  GetInstallerState().targetPath = PathToWindows(temp.Join("Game.app")) + "\\";
  for (const char* source : {"DF.Game", "RF.Game"}) {
    SCOPED_TRACE(source);
    RepackTarget::OpenResult opened = target->Open("..\\Game", source, 4, "", 0);
    EXPECT_EQ(opened.status.level, InstallerStatus::kError);
    EXPECT_NE(opened.status.message.find("ForkTarget::Open"), std::string::npos) << opened.status.message;
  }
  // The refused RF open must not have created a resource fork on the outside file. ConflictCheck
  // has to refuse the same path.
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(Platform::ResourceForkPath(file)));
  EXPECT_EQ(target->ConflictCheck("..\\Game").level, InstallerStatus::kError);
}

struct TrailerCase {
  const char* name;
  const char* source;
  std::vector<std::string> buffers;
  size_t written;     // bytes in the fork afterwards
  std::string finder;  // type, creator and Finder flags afterwards
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const TrailerCase& c, std::ostream* out) { *out << c.name; }

class ForkTrailerTest : public ForkTargetTest, public ::testing::WithParamInterface<TrailerCase> {};

TEST_P(ForkTrailerTest, TheTrailerAtTheEndOfTheDataForkSetsTheFinderInfo) {
  const TrailerCase& c = GetParam();
  ASSERT_EQ(WriteFork(c.source, c.buffers).level, InstallerStatus::kSuccess);
  const bool data = c.source[0] == 'D';
  std::string all;
  for (const std::string& b : c.buffers) all += b;
  // Bytes are only ever dropped from the end, so the expected content is the first `written` bytes
  // of the joined buffers.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(data ? file : Platform::ResourceForkPath(file)), all.substr(0, c.written));
  EXPECT_EQ(FinderInfo(), c.finder);
}

// The last argument is a length, not an end position: (kFull, 50, 40) gives bytes 50 to 89.
std::string Split(const std::string& s, size_t at, size_t part) { return s.substr(at, part); }

// In the cases below, 0x2 sets type and creator, and 0x8 takes the Finder flags from the upper 16
// bits. Only trailers that also carry 0x1 are left out of the file.
const std::string kFull = WithTrailer(100, 0x1 | 0x2 | 0x8);
// The 4 in the upper bits comes without 0x8, so the Finder flags must stay zero.
const std::string kTypeOnly = WithTrailer(100, 0x2 | (4u << 16));
const std::string kFinderSet = std::string("TEXTttxt") + std::string("\0\0", 2);

// The split case cuts kFull at 50 and 90, so its trailer, bytes 68 to 99, spans the last two
// buffers. Followed by 200 more bytes, the same block is plain data and all 300 stay. substr(69)
// leaves 31 bytes, one too few, while substr(68) is the trailer alone: the fork ends up empty, yet
// the Finder info is set.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForkTrailerTest,
    ::testing::Values(
        TrailerCase{"AllFlagsLeaveTheTrailerOut", "DF.Game", {kFull}, 68, kFinderSet},
        TrailerCase{"TypeOnlyKeepsTheTrailer", "DF.Game", {kTypeOnly}, 100, std::string("TEXTttxt") + std::string(2, '\0')},
        TrailerCase{"FinderFlagsFromTheHighBits", "DF.Game", {WithTrailer(40, 0x8 | (4u << 16))}, 40,
                    std::string(8, '\0') + std::string("\0\x04", 2)},
        TrailerCase{"ResourceForkIsNeverExamined", "RF.Game", {kFull}, 100, kNothingSet},
        TrailerCase{"TrailerSplitOverTheLastBuffers", "DF.Game",
                    {Split(kFull, 0, 50), Split(kFull, 50, 40), Split(kFull, 90, 10)}, 68, kFinderSet},
        TrailerCase{"TrailerInsideTheFileIsData", "DF.Game", {kFull, std::string(200, 'e')}, 300, kNothingSet},
        TrailerCase{"ThirtyOneBytesAreNoTrailer", "DF.Game", {kFull.substr(69)}, 31, kNothingSet},
        TrailerCase{"ExactlyTheTrailer", "DF.Game", {kFull.substr(68)}, 0, kFinderSet}),
    [](const ::testing::TestParamInfo<TrailerCase>& info) { return std::string(info.param.name); });

// The write job sizes the file for every byte it hands over before it writes them: a trailer left
// out is cut off again, not left behind as zeros at the end of the data.
TEST_F(ForkTargetTest, ATrailerLeftOutOfAPresizedForkLeavesNoZeros) {
  RepackTarget::OpenResult opened = target->Open("Game", "DF.Game", uint32_t(kFull.size()), "", 0);
  ASSERT_EQ(opened.status.level, InstallerStatus::kSuccess);
  ASSERT_TRUE(SFileSetFileSize(opened.handle, kFull.size()));
  EXPECT_EQ(target->Write(opened.handle, kFull.data(), uint32_t(kFull.size()), -1).level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Close(opened.handle).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(file), kFull.substr(0, 68));
  EXPECT_EQ(FinderInfo(), kFinderSet);
}

TEST_F(ForkTargetTest, DiscardEmptiesTheForkAndDropsTheHeldBytes) {
  // Discard does not bring this earlier content back; the fork is empty afterwards.
  temp.WriteFile("Game", "old");
  RepackTarget::OpenResult opened = target->Open("Game", "DF.Game", 100, "", 0);
  ASSERT_EQ(opened.status.level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Write(opened.handle, kFull.data(), 100, 0).level, InstallerStatus::kSuccess);
  EXPECT_EQ(target->Discard(opened.handle).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(file), "");
  // The written bytes ended in a complete trailer, so any Finder info here would mean the discard
  // had still applied it.
  EXPECT_EQ(FinderInfo(), kNothingSet);
}

}  // namespace
}  // namespace Corvanta::Installer
