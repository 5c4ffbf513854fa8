// Disk files through the IO stack: open modes, the base offset, reopen, and core failures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "IO/IOStack.h"
#include "IO/IOTestLayers.h"

namespace V = System_Varko;
using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;
using Corvanta::Test::TempDir;
using namespace IOTest;

namespace {

// Turns raw bytes into a string, so that file contents and literals can be compared and printed.
std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class DiskLayer : public Corvanta::Test::TempDirTest {};

TEST_F(DiskLayer, ReadOnlyOpenNeedsAnExistingFileAndRefusesWrites) {
  // Starts as a non-null value that is no real cell, so the null check below proves that a failed
  // open clears the caller's pointer.
  ArchiveFileHandle* cell = reinterpret_cast<ArchiveFileHandle*>(1);
  EXPECT_FALSE(V::OpenFileIO(temp.Join("missing").c_str(), 0, nullptr, &cell));
  EXPECT_EQ(cell, nullptr);
  EXPECT_FALSE(TempDir::Exists(temp.Join("missing")));

  const std::string path = temp.WriteFile("data", "0123456789");
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), 0, nullptr, &cell));
  EXPECT_EQ(V::IOHandleGetSize(cell), 10u);
  EXPECT_EQ(cell->io->entry.fileSize, 10u);
  EXPECT_STREQ(SFileGetFileName(cell), path.c_str());
  char buffer[16] = {};
  uint32_t count = 0;
  // Asks for 16 bytes at offset 4 of a 10-byte file. A short read counts as success, and the
  // zeroed buffer keeps the 6 bytes terminated for the string comparison.
  ASSERT_TRUE(V::IOHandleRead(cell, buffer, 4, 16, &count));
  EXPECT_EQ(count, 6u);  // the rest of the file
  EXPECT_STREQ(buffer, "456789");
  // The write goes straight to the handle inside the cell. Its refusal is checked twice, here and
  // by the unchanged content on disk after the release.
  EXPECT_FALSE(Write(cell->io, 0, "x", 1));
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  EXPECT_EQ(TempDir::ReadFile(path), "0123456789");
}

TEST_F(DiskLayer, ReadWriteOpenKeepsTheContent) {
  const std::string path = temp.WriteFile("data", "0123456789");
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileReadWrite, nullptr, &cell));
  // Overwrites bytes 8 and 9 and appends two more, so the size becomes 8 + 4 = 12 and the first
  // eight bytes survive.
  EXPECT_TRUE(Write(cell->io, 8, "ABCD", 4));
  EXPECT_EQ(V::IOHandleGetSize(cell), 12u);
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  EXPECT_EQ(TempDir::ReadFile(path), "01234567ABCD");
}

// Every read and write of the disk layer names its offset, so an open or a new length never moves
// the core's position: each would be a seek per file that nothing uses.
TEST_F(DiskLayer, OpensAndNewLengthsLeaveTheCorePositionAlone) {
  const std::string path = temp.WriteFile("data", "0123456789");
  ArchiveFileHandle* cell = nullptr;
  FaultInjection faults;
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileReadWrite, nullptr, &cell));
  int64_t position = -1;
  ASSERT_TRUE(Corvanta::File::GetPos(cell->io->coreFile, &position));
  EXPECT_EQ(position, 0);
  // Drops the calls counted so far, including the position query just made by the test itself; the
  // counts below then belong to the two size changes alone.
  faults.Reset();
  ASSERT_TRUE(SetSize(cell->io, 4));
  EXPECT_EQ(V::IOHandleGetSize(cell), 4u);
  // Growing from 4 to 6 follows the cut so that both directions are covered. The two new bytes are
  // then overwritten with "AB", which gives "0123AB".
  ASSERT_TRUE(SetSize(cell->io, 6));
  EXPECT_EQ(faults.Calls(Corvanta::File::kOpSetPosition), 0u);
  EXPECT_EQ(faults.Calls(Corvanta::File::kOpGetPosition), 0u);
  EXPECT_EQ(faults.Calls(Corvanta::File::kOpSetEndOfFile), 2u);
  EXPECT_TRUE(Write(cell->io, 4, "AB", 2));
  ASSERT_TRUE(Corvanta::File::GetPos(cell->io->coreFile, &position));
  EXPECT_EQ(position, 0);
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  EXPECT_EQ(TempDir::ReadFile(path), "0123AB");
}

// A file that the open made exclusively is empty: its size is known without asking the disk.
TEST_F(DiskLayer, AFileMadeExclusivelyIsSizedWithoutAQuestion) {
  const std::string path = temp.Join("made");
  ArchiveFileHandle* cell = nullptr;
  FaultInjection faults;
  // With flags 0 this open creates the file and fails if the path exists, which is what makes the
  // size of 0 certain.
  ASSERT_TRUE(V::OpenDiskFileIO(path.c_str(), 0, &cell));
  EXPECT_EQ(faults.Calls(Corvanta::File::kOpInfo), 0u);
  EXPECT_EQ(cell->io->entry.fileSize, 0u);
  EXPECT_EQ(V::IOHandleGetSize(cell), 0u);
  EXPECT_TRUE(Write(cell->io, 0, "abc", 3));
  EXPECT_EQ(V::IOHandleGetSize(cell), 3u);
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  EXPECT_EQ(TempDir::ReadFile(path), "abc");

  // Opened over what is there, the file is asked.
  faults.Reset();
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileReadWrite, nullptr, &cell));
  EXPECT_EQ(faults.Calls(Corvanta::File::kOpInfo), 1u);
  EXPECT_EQ(cell->io->entry.fileSize, 3u);
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
}

TEST_F(DiskLayer, DiskFilesAreCreatedExclusivelyOrTruncated) {
  const std::string path = temp.WriteFile("data", "old content");
  ArchiveFileHandle* cell = nullptr;
  EXPECT_FALSE(V::OpenDiskFileIO(path.c_str(), 0, &cell));
  EXPECT_EQ(TempDir::ReadFile(path), "old content");
  // These flags accept the existing file but truncate it, where flags 0 refused it just above and
  // left its content alone.
  ASSERT_TRUE(V::OpenDiskFileIO(path.c_str(), V::kOpenFileRead | V::kOpenFileLock, &cell));
  // Comparing pointers is enough because the stack manager hands out one cached stack per flag
  // word.
  EXPECT_EQ(cell->io->stack, V::GetIOStack(V::kLayerDisk | V::kLayerLock));
  EXPECT_EQ(V::IOHandleGetSize(cell), 0u);
  EXPECT_TRUE(Write(cell->io, 0, "new", 3));
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  EXPECT_EQ(TempDir::ReadFile(path), "new");

  ASSERT_TRUE(V::OpenDiskFileIO(temp.Join("fresh").c_str(), 0, &cell));
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  EXPECT_TRUE(TempDir::Exists(temp.Join("fresh")));
}

TEST_F(DiskLayer, BaseOffsetShiftsPositionsAndSize) {
  Bytes content = Pattern(4096);
  const std::string path = temp.WriteFile("data", Text(content));
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), 0, nullptr, &cell));
  // Set directly on the open handle: position 0 now means byte 512 of the file, and the size
  // shrinks to 4096 - 512 = 3584.
  cell->io->baseOffset = 512;
  EXPECT_EQ(V::IOHandleGetSize(cell), 3584u);
  uint8_t buffer[16];
  ASSERT_TRUE(V::IOHandleRead(cell, buffer, 0, sizeof buffer, nullptr));
  EXPECT_EQ(Bytes(buffer, buffer + 16), Bytes(content.begin() + 512, content.begin() + 528));
  cell->io->baseOffset = 8192;  // beyond the end: nothing of the file is left
  EXPECT_EQ(V::IOHandleGetSize(cell), 0u);
  // The base is now 2^64 - 5. Adding position 16 would wrap round to 11, a valid offset in this
  // file, so the read must fail on the overflow instead of returning the wrong bytes.
  cell->io->baseOffset = ~uint64_t(0) - 4;
  EXPECT_FALSE(V::IOHandleRead(cell, buffer, 16, 1, nullptr));
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
}

TEST_F(DiskLayer, ReopenPicksUpAReplacedFileWithoutTruncatingIt) {
  const std::string path = temp.Join("data");
  ArchiveFileHandle* cell = nullptr;
  // The mode matters: if a reopen repeated it unchanged, the replacement file below would be
  // emptied.
  ASSERT_TRUE(V::OpenDiskFileIO(path.c_str(), V::kOpenFileRead, &cell));  // a creating, truncating mode
  ASSERT_TRUE(Write(cell->io, 0, "first", 5));

  temp.WriteFile("replacement", "second file");
  // The rename puts another file under the same path while the handle still refers to the first
  // one, so only a reopen can show the 11 bytes of "second file".
  ASSERT_EQ(std::rename(temp.Join("replacement").c_str(), path.c_str()), 0);
  IORequest reopen = V::MakeIORequest(V::kIOReopen, cell->io);
  ASSERT_TRUE(V::SendIORequest(cell->io, &reopen));
  EXPECT_EQ(V::IOHandleGetSize(cell), 11u);
  EXPECT_EQ(TempDir::ReadFile(path), "second file");

  // With the file gone, a reopen fails and leaves the handle on the file it had.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  // The same request is sent again. If the reopen created files as the first open did, it would
  // succeed here and the path would exist again.
  EXPECT_FALSE(V::SendIORequest(cell->io, &reopen));
  EXPECT_FALSE(TempDir::Exists(path));
  // On POSIX systems a removed file stays readable through a descriptor that is still open, so
  // this shows that the failed reopen did not close or swap it.
  EXPECT_EQ(Text(ReadAll(cell->io, 0, 6)), "second");
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
}

TEST_F(DiskLayer, CoreFailuresSurface) {
  const std::string path = temp.WriteFile("data", "0123456789");
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileReadWrite | V::kOpenFileLock, nullptr, &cell));
  {
    FaultInjection faults;
    // Fails the next write with a chosen errno. The expected error is that number added to
    // kSystemErrorBase, so the system's reason reaches the caller.
    faults.FailNth(FileFault::kWrite, 1, ENOSPC);
    EXPECT_FALSE(Write(cell->io, 0, "abc", 3));
    EXPECT_EQ(Corvanta::Error::GetLastError(), Corvanta::Error::kSystemErrorBase + ENOSPC);
    faults.FailNth(FileFault::kFlush, 1);
    EXPECT_FALSE(Flush(cell->io));
    faults.FailNth(FileFault::kRead, 1);
    uint8_t byte;
    EXPECT_FALSE(V::IOHandleRead(cell, &byte, 0, 1, nullptr));
    // Each injected fault hits one call only, so this second flush succeeds and shows that the
    // handle survives the earlier failures.
    EXPECT_TRUE(Flush(cell->io));
  }
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  // The failed write of "abc" must leave nothing behind, neither in the file nor held back for the
  // close.
  EXPECT_EQ(TempDir::ReadFile(path), "0123456789");
}

TEST_F(DiskLayer, ReserveSizeClaimsTheBlocksAndAFullDiskKeepsTheLength) {
  const std::string path = temp.WriteFile("data", "0123456789");
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenFileIO(path.c_str(), V::kOpenFileReadWrite | V::kOpenFileLock, nullptr, &cell));
  {
    FaultInjection faults;
    faults.SetDiskFull(true);
    EXPECT_TRUE(SFileSetFileSize(cell, 1 << 20));  // a hole claims nothing, so the full disk is not noticed
    // Back to 10 bytes before the reserve, so the size checked after its failure is the one it
    // started from.
    EXPECT_TRUE(SFileSetFileSize(cell, 10));
    EXPECT_FALSE(V::IOHandleReserveSize(cell, 1 << 20));
    EXPECT_EQ(Corvanta::Error::GetLastError(), Corvanta::Error::kSystemErrorBase + ENOSPC);
    EXPECT_EQ(V::IOHandleGetSize(cell), 10u);
  }
  // The fault scope has ended, so the same request now meets the real disk and must succeed.
  ASSERT_TRUE(V::IOHandleReserveSize(cell, 1 << 20));
  EXPECT_EQ(V::IOHandleGetSize(cell), 1u << 20);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // st_blocks counts units of 512 bytes. A sparse file of this length would report far fewer, so
  // reaching 1 MiB shows that space was really allocated.
  EXPECT_GE(uint64_t(st.st_blocks) * 512, 1u << 20);
  EXPECT_TRUE(V::ReleaseIOHandle(&cell));
  EXPECT_FALSE(V::IOHandleReserveSize(nullptr, 1));
}

TEST_F(DiskLayer, AFailedCloseOrSizeQueryIsNoSuccess) {
  FaultInjection faults;
  ArchiveFileHandle* cell = nullptr;
  ASSERT_TRUE(V::OpenDiskFileIO(temp.Join("data").c_str(), 0, &cell));
  ASSERT_TRUE(Write(cell->io, 0, "data", 4));
  // From here on every size query fails until the reset. The answer has to be the all-ones value,
  // since 0 would look like a valid empty file.
  faults.FailFrom(FileFault::kHandleInfo, 1);
  EXPECT_EQ(V::IOHandleGetSize(cell), ~uint64_t(0));  // not a size of 0
  faults.Reset();
  EXPECT_EQ(V::IOHandleGetSize(cell), 4u);
  faults.FailFrom(FileFault::kClose, 1, ENOSPC);
  EXPECT_FALSE(V::ReleaseIOHandle(&cell));
  // The cell is gone even though the close failed, so a caller must not try to release it a second
  // time.
  EXPECT_EQ(cell, nullptr);
}

}  // namespace
