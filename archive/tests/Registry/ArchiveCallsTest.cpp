// The archive-level calls: names, settings, the archive's file, abort and finding open archives.
#include <Corvanta/Archive/SFile.h>
#include <Corvanta/Archive/VarkoIO.h>
#include <gtest/gtest.h>

#include <string>

#include <Corvanta/File.h>
#include <Corvanta/Test/TempDir.h>

#include <cstdio>
#include <cstring>

#include "Archive/Errors.h"
#include "IO/IOTestLayers.h"
#include "Registry/Registry.h"
#include "Registry/RegistryFixture.h"

namespace Varko = Corvanta::Varko;
namespace V = System_Varko;
using namespace RegistryTest;

namespace {
class ArchiveCalls : public RegistryFixture {};

// A global, because the layer's discard is a plain function pointer with no place for a counter. A
// test sets it back to zero before it counts.
int discards = 0;
bool CountDiscard(V::IOLayer*, V::IORequest*) {
  ++discards;
  return true;
}
// A caching layer's discard, on top of the recording device.
constexpr V::IOLayer kDiscardLayer = {
    0x2000000,
    nullptr,
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, CountDiscard, nullptr},
    {}};

// An archive over a device file of its own.
struct DeviceArchive {
  // The stack and the device belong to this struct while the open archive file works on them, so
  // the struct has to outlive the archive and any file handed out from it.
  IOTest::TestStack stack{IOTest::DeviceLayerTable(), &kDiscardLayer};
  IOTest::Device device;
  ArchiveHandle handle = 0;

  explicit DeviceArchive(const char* path = "device.vrk") {
    // Opens the device at the head of the stack, so requests pass through the discard layer before
    // they reach it.
    V::IOHandle* io = IOTest::OpenOn(stack.Head(), &device);
    handle = OpenTestArchive(1, path, V::NewArchiveFileHandle(io));
  }
};
}  // namespace

// Handle zero fails quietly: the calls do not replace the last error, so a caller still sees the
// one set before.
TEST_F(ArchiveCalls, HandleZeroIsRefusedWithoutTouchingTheLastError) {
  // An arbitrary value. It has to survive every call below, and the last check looks for it.
  Varko::SetLastError(1234);
  char name[16] = "x";
  uint32_t flags = 99;
  bool backed = true;
  ArchiveFileHandle* cell = nullptr;
  EXPECT_EQ(Varko::GetArchivePtr(0, true), nullptr);
  EXPECT_EQ(Varko::GetArchivePtr(0, false), nullptr);
  EXPECT_FALSE(SFileCloseArchive(0));
  SFileAbortArchive(0);
  EXPECT_FALSE(SFileFlushArchive(0));
  EXPECT_FALSE(SFileQueryArchiveName(0, name, sizeof name));
  // A failed name query still empties the buffer, so a caller that ignores the result does not use
  // old text.
  EXPECT_STREQ(name, "");
  EXPECT_FALSE(SFileQueryArchiveFullName(0, name, sizeof name));
  EXPECT_FALSE(SFileGetChecksumFlags(0, &flags));
  EXPECT_FALSE(SFileSetChecksumFlags(0, 1));
  SFileSetCompressionList(0, 0, nullptr);
  // The exception among these calls: it succeeds for handle zero and answers that no file backs
  // it.
  EXPECT_TRUE(SFileArchiveIsFileBacked(0, &backed));
  EXPECT_FALSE(backed);
  EXPECT_FALSE(SFileGetArchiveIOHandle(0, &cell));
  EXPECT_EQ(SFileGetRawChunkSize(0), 0u);
  EXPECT_FALSE(SFileReopenArchiveFile(0));
  EXPECT_EQ(SFileGetLastError(), 1234u);
}

TEST_F(ArchiveCalls, NamesOfArchivesViewsAndDirectoryArchives) {
  Corvanta::Test::TempDir temp;
  ArchiveHandle archive = OpenTestArchive(1, "data/base.vrk");
  ArchiveHandle view = OpenTestView(archive, "sub\\dir\\");
  ArchiveHandle directory = 0;
  ASSERT_TRUE(Varko::OpenDirectoryArchive(temp.c_str(), 2, 0x10, &directory));
  // The expected name ends in a slash that the path given to the open did not have.
  const std::string folder = temp.Path() + "/";

  struct Case {
    const char* name;
    ArchiveHandle handle;
    std::string path, fullName;
  } cases[] = {
      {"archive", archive, "data/base.vrk", "data/base.vrk"},
      {"view", view, "data/base.vrk", "data/base.vrk#sub\\dir\\"},
      {"directory archive", directory, "", folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled beforehand, so the empty path of the directory archive has to be written and cannot
    // pass by chance.
    char buffer[1024] = "junk";
    EXPECT_TRUE(SFileQueryArchiveName(c.handle, buffer, sizeof buffer));
    EXPECT_EQ(buffer, c.path);
    EXPECT_TRUE(SFileQueryArchiveFullName(c.handle, buffer, sizeof buffer));
    EXPECT_EQ(buffer, c.fullName);
    // One byte short: nothing cut, an empty buffer and a failure.
    char small[64];
    // The call below is told the buffer is as long as the name, so the real buffer has to be at
    // least that large.
    ASSERT_LT(c.fullName.size(), sizeof small);
    Varko::SetLastError(0);
    // The size leaves no room for the terminator: "data/base.vrk" has 13 characters and needs 14
    // bytes.
    EXPECT_FALSE(SFileQueryArchiveFullName(c.handle, small, c.fullName.size()));
    EXPECT_STREQ(small, "");
    EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(Varko::GetArchivePtr(directory, false)->flags, 0x10u);

  ASSERT_TRUE(SFileCloseArchive(archive));
  char buffer[64] = "junk";
  Varko::SetLastError(0);
  EXPECT_TRUE(SFileQueryArchiveName(view, buffer, sizeof buffer));  // the parent lives on in the view
  EXPECT_TRUE(SFileCloseArchive(view));
  // The view was the last holder. Its handle is now stale, which, unlike handle zero, does set the
  // last error.
  EXPECT_FALSE(SFileQueryArchiveName(view, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(SFileCloseArchive(directory));
}

TEST_F(ArchiveCalls, DirectoryArchiveOfARelativePathHoldsItsAbsoluteFolder) {
  Corvanta::Test::TempDir temp;
  temp.MakeFolder("games/one");
  char cwd[1024];
  ASSERT_TRUE(Corvanta::File::GetWorkingDirectory(cwd, sizeof cwd));
  ASSERT_TRUE(Corvanta::File::SetWorkingDirectory(temp.c_str()));
  ArchiveHandle directory = 0;
  bool opened = Varko::OpenDirectoryArchive("games/one", 1, 0, &directory);
  // Restored before the result of the open is asserted. A failed assertion leaves the test at
  // once, and later tests would then run in the temporary folder.
  ASSERT_TRUE(Corvanta::File::SetWorkingDirectory(cwd));
  ASSERT_TRUE(opened);
  char name[1024];
  // The working directory has already changed back, so the right answer shows that the path was
  // made absolute at the open and not at the query.
  ASSERT_TRUE(SFileQueryArchiveFullName(directory, name, sizeof name));
  EXPECT_EQ(std::string(name), temp.Join("games/one/"));
  bool backed = true;
  EXPECT_TRUE(SFileArchiveIsFileBacked(directory, &backed));
  EXPECT_FALSE(backed);
  EXPECT_TRUE(SFileFlushArchive(directory));  // nothing to flush
  ArchiveFileHandle* cell = nullptr;
  // A directory archive has no single file to hand out, so the call fails and leaves the pointer
  // null.
  EXPECT_FALSE(SFileGetArchiveIOHandle(directory, &cell));
  EXPECT_EQ(cell, nullptr);
  EXPECT_TRUE(SFileCloseArchive(directory));
}

TEST_F(ArchiveCalls, ChecksumFlagsCompressionListAndCreateDefaults) {
  ArchiveHandle handle = OpenTestArchive(1);
  uint32_t flags = 0;
  ASSERT_TRUE(SFileSetChecksumFlags(handle, kChecksumCrc32 | kChecksumMd5));
  ASSERT_TRUE(SFileGetChecksumFlags(handle, &flags));
  // The literal pins the values of the two flags, which a mere round trip would not.
  EXPECT_EQ(flags, 5u);

  // A step is its mask in the low byte and its level in the high byte.
  const uint16_t steps[] = {0x0902, 0x0012};
  // The steps keep their order. 0x0902 splits into mask 0x02 and level 0x09, and 0x0012 into mask
  // 0x12 and level 0.
  SFileSetCompressionList(handle, 2, steps);
  Varko::Archive* archive = Varko::GetArchivePtr(handle, false);
  ASSERT_EQ(archive->compressionList.size(), 2u);
  EXPECT_EQ(archive->compressionList[0].mask, 0x02);
  EXPECT_EQ(archive->compressionList[0].level, 0x09);
  EXPECT_EQ(archive->compressionList[1].mask, 0x12);
  EXPECT_EQ(archive->compressionList[1].level, 0x00);
  // A count of zero with a null list removes the steps set before.
  SFileSetCompressionList(handle, 0, nullptr);
  EXPECT_TRUE(archive->compressionList.empty());
  EXPECT_TRUE(SFileCloseArchive(handle));

  SFileCreateParams params;
  // Fills the parameters with a pattern first, so a field that the initialiser leaves alone shows
  // up as 0xAB bytes and not as a lucky zero.
  std::memset(&params, 0xAB, sizeof params);
  SFileInitCreateParams(&params);
  EXPECT_EQ(params.sectorSize, 16384u);
  EXPECT_EQ(params.reserved1, 0u);
  EXPECT_EQ(params.compressTables, 0);
  EXPECT_EQ(params.forceExtendedHeader, 0);
  EXPECT_EQ(params.rawChunkSize, 0u);
  // The one reserved field that does not start at zero.
  EXPECT_EQ(params.reserved2, 1);
  EXPECT_EQ(params.reserved3, 0u);
  EXPECT_EQ(params.reserved4, 0u);
}

TEST_F(ArchiveCalls, FlushAndHandOutTheArchiveFile) {
  DeviceArchive archive;
  ASSERT_NE(archive.handle, 0u);
  bool backed = false;
  EXPECT_TRUE(SFileArchiveIsFileBacked(archive.handle, &backed));
  EXPECT_TRUE(backed);
  EXPECT_EQ(SFileGetRawChunkSize(archive.handle), 0u);
  Varko::GetArchivePtr(archive.handle, false)->rawChunkSizeParam = 4096;
  EXPECT_EQ(SFileGetRawChunkSize(archive.handle), 4096u);

  EXPECT_TRUE(SFileFlushArchive(archive.handle));
  EXPECT_EQ(archive.device.flushes, 1);
  // A flush that fails at the device has to reach the caller. The failure is switched off again so
  // that it cannot disturb the steps that follow.
  archive.device.failFlush = true;
  EXPECT_FALSE(SFileFlushArchive(archive.handle));
  archive.device.failFlush = false;

  // A handed-out file outlives the archive.
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(SFileGetArchiveIOHandle(archive.handle, &cell));
  archive.device.bytes = {1, 2, 3};
  EXPECT_TRUE(SFileCloseArchive(archive.handle));
  // Closing the archive gives up its own reference only. The device stays open for the handed-out
  // file and is closed when that one is released.
  EXPECT_EQ(archive.device.closes, 0);
  uint8_t byte = 0;
  // Reads one byte at offset 2, the third of the bytes set above.
  EXPECT_TRUE(V::IOHandleRead(cell, &byte, 2, 1, nullptr));
  EXPECT_EQ(byte, 3);
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  EXPECT_EQ(archive.device.closes, 1);
}

TEST_F(ArchiveCalls, FailedCloseOfTheArchiveFileFailsTheArchiveClose) {
  DeviceArchive archive;
  archive.device.failClose = true;
  EXPECT_FALSE(SFileCloseArchive(archive.handle));
  // The close is reported as failed but was still tried, and just once.
  EXPECT_EQ(archive.device.closes, 1);
}

TEST_F(ArchiveCalls, AbortDropsTheChangesAndBufferedDataThenCloses) {
  DeviceArchive archive;
  // The recording write-back would leave an entry in the teardown log if the archive saved its
  // changes, so an empty log shows that the abort skipped it.
  SetWriteBack(archive.handle, RecordingWriteBack);
  // Earlier tests may have raised the global counter.
  discards = 0;
  SFileAbortArchive(archive.handle);
  EXPECT_EQ(discards, 1);
  EXPECT_TRUE(TeardownLog::Get().Take().empty());  // nothing written back
  EXPECT_EQ(archive.device.closes, 1);
  EXPECT_EQ(OpenArchiveCount(), 0u);
}

TEST_F(ArchiveCalls, ReopenPicksUpAFileReplacedOnDisk) {
  Corvanta::Test::TempDir temp;
  std::string path = temp.WriteFile("disk.vrk", "old");
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileRead, nullptr, &cell));
  ArchiveHandle handle = OpenTestArchive(1, path.c_str(), cell);
  std::string replacement = temp.WriteFile("replacement", "new!");
  // The rename puts a new file under the path, while the handle that is already open still refers
  // to the old one. Only opening the path again can reach the new data.
  ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);

  EXPECT_TRUE(SFileReopenArchiveFile(handle));
  char text[5] = {};
  uint32_t count = 0;
  // Asks for four bytes. The old file had three, so both the count and the text tell the two files
  // apart.
  EXPECT_TRUE(V::IOHandleRead(Varko::GetArchivePtr(handle, false)->io, text, 0, 4, &count));
  EXPECT_EQ(std::string(text, count), "new!");
  EXPECT_TRUE(SFileCloseArchive(handle));
}

TEST_F(ArchiveCalls, FindOpenArchivesByPathAndSubPath) {
  ArchiveHandle first = OpenTestArchive(1, "Games/Data.vrk");
  ArchiveHandle second = OpenTestArchive(1, "games/data.vrk");
  ArchiveHandle view = OpenTestView(first, "maps\\");
  // The lookup below is expected to return the lower slot, which is a fair test only if the first
  // archive really has it.
  ASSERT_LT(Varko::HandleSlot(first), Varko::HandleSlot(second));

  EXPECT_EQ(SFileFindOpenArchive("GAMES/DATA.VRK"), first);  // the lower slot, any letter case
  EXPECT_EQ(SFileFindOpenArchiveView("games/data.vrk", "MAPS\\"), view);
  // The sub path has to match in full apart from letter case, so leaving out the closing backslash
  // finds nothing.
  EXPECT_EQ(SFileFindOpenArchiveView("games/data.vrk", "maps"), 0u);
  EXPECT_EQ(SFileFindOpenArchive("other.vrk"), 0u);

  // Closed but still held by its view: no longer open under its path.
  ASSERT_TRUE(SFileCloseArchive(first));
  Varko::SetLastError(0);
  // The second archive differs from the closed one only in letter case, so it now answers for the
  // path.
  EXPECT_EQ(SFileFindOpenArchive("games/data.vrk"), second);
  EXPECT_EQ(SFileGetLastError(), 0u);  // the walk reports nothing
  EXPECT_TRUE(SFileCloseArchive(view));
  EXPECT_TRUE(SFileCloseArchive(second));
}
