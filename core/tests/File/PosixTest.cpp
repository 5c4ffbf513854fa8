// The POSIX layer: operations, their error codes and records, and the Linux rules it follows.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <map>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/FileTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "Corvanta/Time.h"
#include "File/FileTestSupport.h"
#include "File/Posix.h"

namespace Corvanta::File {
namespace {
using FileTest::ModeOf;
using FileTest::Names;
using FileTest::NewestRecordText;
using Corvanta::Test::TempDir;

class PosixTest : public Corvanta::Test::TempDirTest {};

TEST_F(PosixTest, OpenFailuresStoreTheirCodesAndRecords) {
  std::string missing = temp.Join("missing");
  // The record is compared by its beginning only, as what follows includes the path.
  struct Case {
    const char* what;
    std::string path;
    uint32_t mode;
    uint32_t code;
    std::string recordStart;
  } cases[] = {
      {"mode 0", temp.Join("a"), 0, Error::kBadArgument, "Posix Open - Bad file mode - "},
      {"truncate only", temp.Join("a"), kModeTruncate, Error::kBadArgument, "Posix Open - Bad file mode - "},
      {"missing, existing only", missing, kModeReadExisting, Error::kOpenFailed, "Posix Open (2) - "},
      {"directory", temp.Path(), kModeReadExisting, Error::kFileNotFound, "Posix Read (21) - File not found - "},
      {"exclusive on existing", temp.Path() + "/exists", kModeCreateNew, Error::kOpenFailed, "Posix Open (17) - "},
      {"too long", temp.Path() + "/" + std::string(5000, 'x'), kModeCreateNew, Error::kSystemErrorBase + ENAMETOOLONG,
       "Posix Open - Path too long"},
  };
  temp.WriteFile("exists", "x");
  for (const Case& c : cases) {
    Handle* handle = reinterpret_cast<Handle*>(uintptr_t(1));  // untouched on failure
    EXPECT_FALSE(Open(c.path.c_str(), c.mode, &handle)) << c.what;
    EXPECT_EQ(handle, reinterpret_cast<Handle*>(uintptr_t(1))) << c.what;
    EXPECT_EQ(Error::GetLastError(), c.code) << c.what;
    // Searching from position 0 only makes rfind a test for a prefix. The number in parentheses is
    // the system's errno: 2 for a missing file, 21 for a folder, 17 for a name that exists.
    EXPECT_EQ(NewestRecordText().rfind(c.recordStart, 0), 0u) << c.what << ": " << NewestRecordText();
  }
  // A bad mode is refused before anything is created.
  EXPECT_FALSE(TempDir::Exists(temp.Join("a")));
}

TEST_F(PosixTest, SpecialFilesAreRefusedWithoutWaitingForAPartner) {
  // A FIFO with no other end: a blocking open of it never returns. The calls run in a child with
  // an alarm, so a call that waits ends the child by the signal and fails the test instead of
  // hanging it.
  std::string fifo = temp.Join("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string path;
    uint32_t mode;
  } cases[] = {
      {"fifo, read", fifo, kModeReadExisting},
      {"fifo, read and write", fifo, kModeReadWriteExisting},
      {"fifo, write", fifo, kModeExisting | kModeWrite},
      {"fifo, create or truncate", fifo, kModeCreateOrTruncateWrite},
      {"character device", "/dev/null", kModeReadExisting},
  };
  // The pipe carries the child's failure texts to the parent, so it must exist before the fork.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::alarm(10);
    std::string failures;
    for (const Case& c : cases) {
      // The value is never dereferenced; it only shows whether a refused open wrote to the
      // caller's pointer.
      Handle* handle = reinterpret_cast<Handle*>(uintptr_t(1));
      if (Open(c.path.c_str(), c.mode, &handle)) failures += std::string(c.what) + ": opened; ";
      if (handle != reinterpret_cast<Handle*>(uintptr_t(1))) failures += std::string(c.what) + ": handle set; ";
      if (Error::GetLastError() != Error::kFileNotFound)
        failures += std::string(c.what) + ": code " + std::to_string(Error::GetLastError()) + "; ";
      // The record carries no errno, since the refusal comes from the file's type and not from a
      // failed system call.
      if (NewestRecordText() != "Posix Open - Not a regular file - " + c.path)
        failures += std::string(c.what) + ": record \"" + NewestRecordText() + "\"; ";
    }
    // The question whether a file is locked must not wait on the fifo either: it answers no, with
    // a code that marks the path as unsuitable.
    if (IsLocked(fifo.c_str())) failures += "fifo reported locked; ";
    if (Error::GetLastError() != Error::kBadArgument) failures += "IsLocked code " + std::to_string(Error::GetLastError());
    ssize_t written = ::write(pipeEnds[1], failures.data(), failures.size());
    ::_exit(written == ssize_t(failures.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string failures;
  char chunk[512];
  // Ends when the last write end is closed. That is why the parent closes its own first, and why
  // it reads before it waits: a child blocked on a full pipe would not exit.
  for (ssize_t got; (got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) failures.append(chunk, size_t(got));
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A signal here means the alarm ended the child, and the case it was busy with has left no text
  // in the pipe.
  EXPECT_FALSE(WIFSIGNALED(status)) << "a call waited on the FIFO until the alarm (signal " << WTERMSIG(status) << ")";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failures, "");
}

TEST_F(PosixTest, AnOpenForWritingWaitsForAReadLeaseToBeGivenUp) {
  // A lease makes a non-blocking open fail with EWOULDBLOCK; a regular file must still open once
  // the holder lets go, as it would with a blocking open.
  std::string file = temp.WriteFile("leased", "data");
  // A read lease can be taken only on a descriptor opened for reading alone.
  int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // The kernel announces the break of a lease with SIGIO, whose default action would end the test
  // process.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGIO, &ignore, &previous);  // the lease break's notice
  // Not every file system grants leases, and then the signal handler and the descriptor are put
  // back before skipping.
  if (::fcntl(holder, F_SETLEASE, F_RDLCK) != 0) {
    ::sigaction(SIGIO, &previous, nullptr);
    ::close(holder);
    GTEST_SKIP() << "this file system grants no leases";
  }
  // An open for writing waits until the lease is released, so a second thread has to do that. It
  // polls until F_GETLEASE no longer answers F_RDLCK, which means that a break was asked for, and
  // after 5000 rounds of a millisecond it lets go anyway, so the test cannot hang.
  std::thread letGo([&] {
    // Gives the lease up once the open has asked for it to be broken.
    for (int i = 0; i < 5000 && ::fcntl(holder, F_GETLEASE) == F_RDLCK; ++i) ::usleep(1000);
    ::fcntl(holder, F_SETLEASE, F_UNLCK);
  });
  Handle* handle = nullptr;
  bool opened = Open(file.c_str(), kModeExisting | kModeWrite, &handle);
  // The thread uses the holder's descriptor, so it must end before that is closed.
  letGo.join();
  ::sigaction(SIGIO, &previous, nullptr);
  ::close(holder);
  // Checked only after the thread, the signal handler and the descriptor are dealt with, because a
  // fatal assertion leaves the test at once.
  ASSERT_TRUE(opened) << NewestRecordText();
  uint32_t count = 4;
  EXPECT_TRUE(WriteAt(handle, "DATA", 0, &count));
  EXPECT_TRUE(Close(handle));
  EXPECT_EQ(TempDir::ReadFile(file), "DATA");
}

// Stand-in for pread: EAGAIN once, as a file system that honours a non-blocking descriptor may
// answer, then the system's pread.
struct NonBlockingOnce {
  static inline int calls = 0;
  // Starts as true, so a transfer that never comes back for a second call fails the check.
  static inline bool nonBlockingAfterwards = true;
  static ssize_t Read(int fd, void* buffer, size_t count, off_t offset) {
    if (++calls == 1) {
      errno = EAGAIN;
      return -1;
    }
    // Looks at the descriptor at the moment of the second call, when the layer must already have
    // cleared O_NONBLOCK.
    nonBlockingAfterwards = ::fcntl(fd, F_GETFL) & O_NONBLOCK;
    return ::pread(fd, buffer, count, offset);
  }
  static ssize_t AlwaysAgain(int, void*, size_t, off_t) {
    ++calls;
    errno = EAGAIN;
    return -1;
  }
};

TEST_F(PosixTest, ATransferAnsweredWithEagainGoesOnBlocking) {
  std::string file = temp.WriteFile("f", "0123456789");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeReadExisting, &handle));
  // Goes below the public interface to the descriptor itself, whose flags can be asked for with
  // fcntl.
  int fd = AsPosix(handle)->fd;
  EXPECT_TRUE(::fcntl(fd, F_GETFL) & O_NONBLOCK);  // as opened

  NonBlockingOnce::calls = 0;
  Testing::SetPread(NonBlockingOnce::Read);
  char buffer[10] = {};
  uint32_t count = 10;
  bool read = ReadAt(handle, buffer, 0, &count);
  Testing::SetPread(nullptr);
  EXPECT_TRUE(read);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  // One call answered EAGAIN and one delivered all 10 bytes.
  EXPECT_EQ(NonBlockingOnce::calls, 2);
  EXPECT_FALSE(NonBlockingOnce::nonBlockingAfterwards);

  // A descriptor that blocks already and still answers EAGAIN fails at once.
  NonBlockingOnce::calls = 0;
  // The first transfer has left this descriptor blocking. Switching it again could change nothing,
  // so trying once more might go on forever.
  Testing::SetPread(NonBlockingOnce::AlwaysAgain);
  count = 10;
  read = ReadAt(handle, buffer, 0, &count);
  Testing::SetPread(nullptr);
  EXPECT_FALSE(read);
  EXPECT_EQ(NonBlockingOnce::calls, 1);
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + EAGAIN);
  EXPECT_TRUE(Close(handle));
}

TEST_F(PosixTest, ReadPastTheEndAnswersTrueWithTheShorterCountAndCodeSeven) {
  std::string file = temp.WriteFile("f", std::string(100, 'a'));
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeReadExisting, &handle));
  char buffer[100];
  uint32_t count = 100;
  Error::SetLastError(0);
  // Offset 90 of 100 bytes leaves 10 to read out of the 100 asked for.
  EXPECT_TRUE(ReadAt(handle, buffer, 90, &count));
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(Error::GetLastError(), Error::kEndOfFile);
  EXPECT_EQ(NewestRecordText().rfind("Posix Read (", 0), 0u);
  // Read at the current position moves it.
  count = 30;
  // The positioned read above did not move the position, so this one starts at 0 and ends at 30.
  EXPECT_TRUE(Read(handle, buffer, &count));
  int64_t position = 0;
  EXPECT_TRUE(GetPos(handle, &position));
  EXPECT_EQ(position, 30);
  // From 30, these 70 bytes reach exactly the end. One byte more fails, because an exact read
  // takes a short count as a failure.
  EXPECT_TRUE(ReadExact(handle, buffer, 70));
  EXPECT_FALSE(ReadExact(handle, buffer, 1));
  EXPECT_TRUE(Close(handle));
}

TEST_F(PosixTest, FailedReadLeavesCountZeroAndFailedWriteLeavesItAlone) {
  std::string file = temp.WriteFile("f", "abc");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeReadExisting, &handle));  // read only: writes fail
  char buffer[8] = "zzzzzzz";
  uint32_t count = 7;
  EXPECT_FALSE(WriteAt(handle, buffer, 0, &count));
  // A caller cannot learn from the count how much was written when a write fails.
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + EBADF);
  EXPECT_EQ(NewestRecordText().rfind("Posix Write (9) - ", 0), 0u);
  EXPECT_TRUE(Close(handle));

  ASSERT_TRUE(Open(file.c_str(), kModeCreateOrTruncateWrite & ~kModeCreate, &handle));  // write only
  count = 3;
  EXPECT_FALSE(ReadAt(handle, buffer, 0, &count));
  // A failed read says that the buffer holds nothing, unlike the failed write above, which left
  // the 7 as it was.
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + EBADF);
  EXPECT_TRUE(Close(handle));
}

TEST_F(PosixTest, AWriteCutShortBySystemLimitsReportsTheFailure) {
  // The file-size limit makes the system write part of the block, then refuse the rest.
  std::string file = temp.Join("limited");
  // The limit holds for the whole process, and an ordinary user cannot raise the hard limit again,
  // so it is set in a child only.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write beyond 1000 bytes answers EFBIG instead of ending the process.
    struct rlimit limit = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Handle* handle = nullptr;
    if (!Open(file.c_str(), kModeCreateNew, &handle)) ::_exit(1);
    std::string block(1500, 'w');
    uint32_t count = 1500;
    // The system takes the first 1000 of the 1500 bytes. The layer asks again for the remaining
    // 500 and is refused, so the whole write counts as failed.
    if (WriteAt(handle, block.data(), 0, &count)) ::_exit(2);
    if (count != 1500) ::_exit(3);  // unchanged on failure
    if (Error::GetLastError() != Error::kSystemErrorBase + EFBIG) ::_exit(4);
    count = 200;
    // 800 and 200 reach exactly the limit, so the handle is still usable after the failure.
    if (!WriteAt(handle, block.data(), 800, &count) || count != 200) ::_exit(5);
    ::_exit(Close(handle) ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The exit code names the step that failed, from 1 to 6.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(TempDir::ReadFile(file), std::string(1000, 'w'));  // the part written stays, in place
}

TEST_F(PosixTest, ReserveClaimsTheBlocksAndAFailureKeepsTheLength) {
  std::string file = temp.WriteFile("reserved", std::string(10, 'x'));
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeReadWriteExisting, &handle));
  // Grows the file from 10 bytes to 1 MiB.
  ASSERT_TRUE(Reserve(handle, 1 << 20));
  EXPECT_EQ(GetInfoPointer(handle)->size, 1u << 20);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // st_blocks counts units of 512 bytes, so 1 MiB needs at least 2048 of them; a file that was
  // merely lengthened would have fewer.
  EXPECT_GE(uint64_t(st.st_blocks) * 512, 1u << 20);  // blocks, not a hole
  // A size below the current one cuts the file: of the ten bytes four are left.
  ASSERT_TRUE(Reserve(handle, 4));
  EXPECT_TRUE(Close(handle));
  EXPECT_EQ(TempDir::ReadFile(file), "xxxx");

  // The file-size limit refuses the reservation as a full disk would: the length stays.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    Handle* h = nullptr;
    if (!Open(file.c_str(), kModeReadWriteExisting, &h)) ::_exit(1);
    // 5000 bytes are over the limit of 1000, so the reservation fails, and the next checks show
    // the length still at 4.
    if (Reserve(h, 5000)) ::_exit(2);
    if (Error::GetLastError() != Error::kSystemErrorBase + EFBIG) ::_exit(3);
    if (GetInfoPointer(h)->size != 4) ::_exit(4);
    ::_exit(Close(h) ? 0 : 5);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(TempDir::ReadFile(file), "xxxx");
}

TEST_F(PosixTest, AWriteToAFullDeviceFailsWithNoSpace) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this system has no /dev/full";
  // A device is no file to open; a file whose device fills up is reached by putting /dev/full
  // under an open file's descriptor, so the kernel itself answers ENOSPC.
  Handle* device = nullptr;
  EXPECT_FALSE(Open("/dev/full", kModeExisting | kModeWrite, &device));
  std::string path = temp.Join("filling");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(path.c_str(), kModeCreateOrTruncateWrite, &handle));
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  // The handle keeps its descriptor number and its path while the number now leads to the device.
  // That is why the record below names the ordinary file.
  ASSERT_GE(::dup2(full, AsPosix(handle)->fd), 0);
  ::close(full);
  uint32_t count = 5;
  Error::SetLastError(0);
  EXPECT_FALSE(Write(handle, "hello", &count));
  // The count stays as the caller set it, for the write at the position and for the positioned one
  // alike.
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENOSPC);
  // 28 is ENOSPC.
  EXPECT_EQ(NewestRecordText(), "Posix Write (28) - " + path);
  Error::SetLastError(0);
  EXPECT_FALSE(WriteAt(handle, "hello", 0, &count));
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENOSPC);
  EXPECT_TRUE(Close(handle));
}

// Stand-ins for pread/pwrite that move at most 4 bytes per call and are interrupted every
// other call, recording the offsets they were asked for.
struct Choppy {
  static inline std::vector<off_t> offsets;
  static inline int calls = 0;
  static ssize_t Write(int fd, const void* buffer, size_t count, off_t offset) {
    // Every second call is interrupted before it moves anything, and its offset is not recorded.
    if (++calls % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    offsets.push_back(offset);
    return ::pwrite(fd, buffer, std::min<size_t>(count, 4), offset);
  }
  static ssize_t Read(int fd, void* buffer, size_t count, off_t offset) {
    if (++calls % 2 == 0) {
      errno = EINTR;
      return -1;
    }
    offsets.push_back(offset);
    return ::pread(fd, buffer, std::min<size_t>(count, 4), offset);
  }
};

TEST_F(PosixTest, PositionedTransfersContinueAfterShortCountsAndInterruptions) {
  std::string file = temp.WriteFile("f", "..........");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeReadWriteExisting, &handle));
  Choppy::offsets.clear();
  Choppy::calls = 0;
  Testing::SetPwrite(Choppy::Write);
  uint32_t count = 7;
  bool wrote = WriteAt(handle, "ABCDEFG", 2, &count);
  Testing::SetPwrite(nullptr);
  EXPECT_TRUE(wrote);
  EXPECT_EQ(count, 7u);
  // The first call moves ABCD to offset 2, the second is interrupted, and the third puts EFG at 6.
  // An interruption must neither move the offset nor end the transfer.
  EXPECT_EQ(Choppy::offsets, (std::vector<off_t>{2, 6}));
  EXPECT_EQ(TempDir::ReadFile(file), "..ABCDEFG.");

  Choppy::offsets.clear();
  Choppy::calls = 0;
  Testing::SetPread(Choppy::Read);
  char buffer[9] = {};
  count = 9;
  bool read = ReadAt(handle, buffer, 1, &count);
  Testing::SetPread(nullptr);
  EXPECT_TRUE(read);
  EXPECT_EQ(count, 9u);
  EXPECT_EQ(std::string(buffer, 9), ".ABCDEFG.");
  // Nine bytes from offset 1 arrive as 4, 4 and 1.
  EXPECT_EQ(Choppy::offsets, (std::vector<off_t>{1, 5, 9}));
  EXPECT_TRUE(Close(handle));
}

TEST_F(PosixTest, WriteReadInformationAndPositions) {
  std::string file = temp.Join("new");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeCreateNew, &handle));
  uint32_t count = 6;
  EXPECT_TRUE(WriteAt(handle, "hello!", 0, &count));
  EXPECT_EQ(count, 6u);
  count = 3;
  EXPECT_TRUE(Write(handle, "abc", &count));  // at the current position, still 0
  Info info{};
  ASSERT_TRUE(GetInfo(handle, &info));
  // The three bytes overwrote the beginning of the six, so the length is unchanged.
  EXPECT_EQ(info.size, 6u);
  EXPECT_EQ(info.type, kTypeFile);
  EXPECT_STREQ(info.name, file.c_str());
  // Two before the end of 6 bytes is position 4.
  EXPECT_TRUE(SetPosition(handle, -2, 2));  // from the end
  int64_t position = 0;
  EXPECT_TRUE(GetPos(handle, &position));
  EXPECT_EQ(position, 4);
  EXPECT_TRUE(SetEndOfFile(handle, 2, 0));
  EXPECT_EQ(GetInfoPointer(handle)->size, 2u);
  EXPECT_TRUE(Flush(handle));
  EXPECT_TRUE(Close(handle));
  // Cutting to 2 leaves the beginning of the second write.
  EXPECT_EQ(TempDir::ReadFile(file), "ab");

  Info pathInfo{};
  ASSERT_TRUE(GetPathInfo(file.c_str(), &pathInfo));
  // Information asked for by path carries no name, while that of an open handle points to the path
  // it was opened with.
  EXPECT_EQ(pathInfo.name, nullptr);
  EXPECT_EQ(pathInfo.attributes, kAttributeFile);
  EXPECT_EQ(pathInfo.regularFile, 1);
  EXPECT_EQ(pathInfo.modificationTime, pathInfo.time0);
  ASSERT_TRUE(GetPathInfo(temp.c_str(), &pathInfo));
  EXPECT_EQ(pathInfo.attributes, kAttributeDirectory);
  EXPECT_EQ(pathInfo.type, kTypeDirectory);
  EXPECT_FALSE(GetPathInfo(temp.Join("none").c_str(), &pathInfo));
  // The missing path is reported as a bad argument, not with the system's errno.
  EXPECT_EQ(Error::GetLastError(), Error::kBadArgument);
}

// SetEndOfFile leaves the position at the new end (from the start, the end from the end); SetLength
// moves the length alone, beyond the end as well, and only from the start.
TEST_F(PosixTest, SetEndOfFileMovesThePositionAndSetLengthKeepsIt) {
  std::string file = temp.WriteFile("f", "123456");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeExisting | kModeWrite | kModeRead, &handle));
  int64_t position = -1;
  EXPECT_TRUE(SetEndOfFile(handle, 4, 0));
  EXPECT_TRUE(GetPos(handle, &position));
  EXPECT_EQ(position, 4);
  // One before the end of 4 bytes: the new length and the position are both 3.
  EXPECT_TRUE(SetEndOfFile(handle, -1, 2));
  EXPECT_TRUE(GetPos(handle, &position));
  EXPECT_EQ(position, 3);
  EXPECT_EQ(GetInfoPointer(handle)->size, 3u);

  ASSERT_TRUE(SetPosition(handle, 1, 0));
  // The length goes up to 5 and down to 2 while the position stays at 1.
  EXPECT_TRUE(SetLength(handle, 5));
  EXPECT_EQ(GetInfoPointer(handle)->size, 5u);
  EXPECT_TRUE(SetLength(handle, 2));
  EXPECT_EQ(GetInfoPointer(handle)->size, 2u);
  EXPECT_TRUE(GetPos(handle, &position));
  EXPECT_EQ(position, 1);
  uint32_t count = 1;
  // The x lands at offset 1 of the remaining "12", which gives "1x".
  EXPECT_TRUE(Write(handle, "x", &count));  // at the position it had
  // The system takes lengths as signed 64-bit numbers, so one more than INT64_MAX is refused
  // before it could turn negative.
  EXPECT_FALSE(SetLength(handle, uint64_t(INT64_MAX) + 1));
  EXPECT_EQ(Error::GetLastError(), Error::kRangeError);
  EXPECT_TRUE(Close(handle));
  EXPECT_EQ(TempDir::ReadFile(file), "1x");
}

// A file made by an exclusive create is a new empty regular file: its information is read when it
// is first asked for, so it shows what happened to the file after the open.
TEST_F(PosixTest, AnExclusiveCreateReadsItsInformationWhenAsked) {
  const std::string file = temp.Join("made");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeCreateNew, &handle));
  // Changes the file by its path, behind the handle. Information gathered during the open would
  // still say 0.
  ASSERT_EQ(::truncate(file.c_str(), 7), 0);
  const Info* info = GetInfoPointer(handle);
  EXPECT_EQ(info->size, 7u);
  EXPECT_EQ(info->type, kTypeFile);
  EXPECT_STREQ(info->name, file.c_str());
  EXPECT_TRUE(Close(handle));
  // It made the file: a second exclusive create fails.
  EXPECT_FALSE(Open(file.c_str(), kModeCreateNew, &handle));
}

TEST_F(PosixTest, OpenModesAppendDeleteOnOpenAndBackslashes) {
  std::string file = temp.WriteFile("f", "1234");
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeExisting | kModeWrite | kModeAppend, &handle));
  int64_t position = 0;
  EXPECT_TRUE(GetPos(handle, &position));
  // Opening for appending puts the position behind the 4 bytes already there.
  EXPECT_EQ(position, 4);
  EXPECT_TRUE(Close(handle));

  // A backslash separates folders just as a slash does, so this names the same file.
  std::string backslashed = temp.Path() + "\\f";
  EXPECT_TRUE(IsFile(backslashed.c_str()));

  std::string anonymous = temp.Join("anon");
  ASSERT_TRUE(Open(anonymous.c_str(), kModeCreateNew | kModeDeleteOnOpen, &handle));
  // The name goes away as part of the open, but the file lives on until its handle is closed, so
  // the write below still works.
  EXPECT_FALSE(TempDir::Exists(anonymous));
  uint32_t count = 2;
  EXPECT_TRUE(WriteAt(handle, "xy", 0, &count));
  EXPECT_TRUE(Close(handle));

  ASSERT_TRUE(Open(file.c_str(), kModeExisting | kModeWrite | kModeTruncate, &handle));
  EXPECT_EQ(GetInfoPointer(handle)->size, 0u);
  EXPECT_TRUE(Close(handle));
}

TEST_F(PosixTest, FilesAndFoldersAreCreatedUnderTheUmask) {
  // Files ask for 0666 and folders for 0777, and the mask takes its bits away: under 022 that
  // leaves 0644 and 0755.
  struct Case {
    mode_t mask, file, folder;
  } cases[] = {{022, 0644, 0755}, {077, 0600, 0700}, {0, 0666, 0777}};
  int n = 0;
  for (const Case& c : cases) {
    FileTest::ScopedUmask mask(c.mask);
    std::string file = temp.Join("file" + std::to_string(n));
    std::string folder = temp.Join("folder" + std::to_string(n));
    std::string nested = temp.Join("nested" + std::to_string(n) + "/a/b");
    // A fresh number for each round, since an existing file would make the exclusive create fail.
    ++n;
    Handle* handle = nullptr;
    ASSERT_TRUE(Open(file.c_str(), kModeCreateNew, &handle));
    EXPECT_TRUE(Close(handle));
    EXPECT_EQ(ModeOf(file), c.file);
    // umaskZero never clears the mask.
    EXPECT_TRUE(CreateDirectoryEx(folder.c_str(), false, true));
    EXPECT_EQ(ModeOf(folder), c.folder);
    EXPECT_TRUE(CreateDirectoryEx(nested.c_str(), true, true));
    EXPECT_EQ(ModeOf(nested), c.folder);
    // The counter has already moved on, hence the minus one. Parents made along the way get the
    // same mode as the last folder.
    EXPECT_EQ(ModeOf(temp.Join("nested" + std::to_string(n - 1))), c.folder);
  }
}

TEST_F(PosixTest, CreateDirectoryWithAndWithoutParents) {
  std::string deep = temp.Join("a/b/c");
  // Without the parents flag only the last folder may be missing, and here a and b are missing as
  // well.
  EXPECT_FALSE(CreateDirectory(deep.c_str(), false));
  EXPECT_EQ(Error::GetLastError(), Error::kBadArgument);
  // One parent exists beforehand, so the call below has to accept it and make the rest.
  temp.MakeFolder("a");
  EXPECT_TRUE(CreateDirectory(deep.c_str(), true));
  EXPECT_TRUE(IsDirectory(temp.Join("a/b").c_str()));
  EXPECT_TRUE(IsDirectory(deep.c_str()));
  EXPECT_TRUE(CreateDirectory(deep.c_str(), true));  // existing: fine
  // A slash at the end is accepted, and an existing folder counts as success without the parents
  // flag too.
  EXPECT_TRUE(CreateDirectory((deep + "/").c_str(), false));
  temp.WriteFile("file", "");
  // A file stands where a parent folder would have to be.
  EXPECT_FALSE(CreateDirectory(temp.Join("file/sub").c_str(), true));
  EXPECT_EQ(Error::GetLastError(), Error::kBadArgument);
  EXPECT_FALSE(CreateDirectory(nullptr, true));
  EXPECT_TRUE(RemoveDirectory(deep.c_str()));
  EXPECT_FALSE(RemoveDirectory(temp.Join("a").c_str()));  // not empty
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENOTEMPTY);
}

TEST_F(PosixTest, TooLongPathsAreRefusedNeverCut) {
  // Cutting such a path would create or touch a different, shorter one.
  std::string tooLong = temp.Path();
  while (tooLong.size() < 5000) tooLong += "/" + std::string(200, 'd');
  Error::SetLastError(0);
  // Each part has 200 bytes and is legal by itself; only the total, over 5000, exceeds the
  // system's limit of 4096 for a path.
  EXPECT_FALSE(CreateDirectory(tooLong.c_str(), true));
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENAMETOOLONG);
  EXPECT_FALSE(Delete(tooLong.c_str()));
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENAMETOOLONG);
  EXPECT_FALSE(EnumerateDirectory(tooLong.c_str(), nullptr, [](const DirEntry*) -> uint8_t { return 1; }, true));
  // The source is the temporary folder itself, so a destination cut to a legal length could really
  // move it.
  EXPECT_FALSE(Move(temp.c_str(), tooLong.c_str()));
  EXPECT_EQ(GetFileType(tooLong.c_str()), kTypeNone);
  // Large enough for the whole path, so the refusal below comes from the path limit and not from
  // the buffer.
  char out[8192];
  EXPECT_FALSE(GetAbsolutePath(tooLong.c_str(), out, sizeof out, false));
  // A result longer than the caller's buffer is an error as well, not a shortened path.
  char small[8];
  EXPECT_FALSE(GetAbsolutePath("/usr/local/lib", small, sizeof small, false));
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENAMETOOLONG);
  // On failure the buffer holds an empty text, not the first bytes of the path.
  EXPECT_EQ(small[0], '\0');
  DIR* dir = ::opendir(temp.c_str());
  int entries = 0;
  while (struct dirent* e = ::readdir(dir)) entries += e->d_name[0] != '.';
  ::closedir(dir);
  // Nothing was created in the temporary folder, not even the first parts of the long path.
  EXPECT_EQ(entries, 0);
}

TEST_F(PosixTest, ClearingReadOnlyAddsOnlyTheOwnersWriteBit) {
  std::string file = temp.WriteFile("f", "x");
  ::chmod(file.c_str(), 0444);
  EXPECT_TRUE(SetAttributes(file.c_str(), kAttributeFile));
  // 0444 with the owner's write bit is 0644; group and others gain nothing.
  EXPECT_EQ(ModeOf(file), mode_t(0644));
  ::chmod(file.c_str(), 0666);
  EXPECT_TRUE(SetAttributes(file.c_str(), kAttributeReadOnly));
  // Setting read-only takes the write bit from owner, group and others alike.
  EXPECT_EQ(ModeOf(file), mode_t(0444));
  EXPECT_FALSE(SetAttributes(temp.Join("none").c_str(), 0));
}

TEST_F(PosixTest, ModificationTimesAreClampedToThirtyTwoBitSeconds) {
  std::string file = temp.WriteFile("f", "x");
  constexpr int64_t kNs = Time::kNsPerSecond;
  // Times are set in nanoseconds since 2000 and compared in seconds since 1970. The first factor
  // is widened to 64 bits, since 200 years in seconds, about 6.3 billion, already exceed an int.
  struct Case {
    int64_t set;
    int64_t posixSeconds;
  } cases[] = {
      {0, Time::kEpoch2000},
      {int64_t(5) * kNs + 999, Time::kEpoch2000 + 5},
      {-int64_t(200) * 365 * 86400 * kNs, INT32_MIN},  // 1800
      {int64_t(100) * 365 * 86400 * kNs, INT32_MAX},   // 2100
  };
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(file.c_str(), kModeReadWriteExisting, &handle));
  for (const Case& c : cases) {
    EXPECT_TRUE(SetModificationTime(handle, c.set));
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The 999 nanoseconds of the second case do not count. The last two cases lie outside 32-bit
    // seconds and end at the nearest limit.
    EXPECT_EQ(int64_t(st.st_mtime), c.posixSeconds);
    Info info{};
    ASSERT_TRUE(GetInfo(handle, &info));
    // Reading back gives the clamped time in whole seconds, not the value that was set.
    EXPECT_EQ(info.modificationTime, (c.posixSeconds - Time::kEpoch2000) * kNs);
  }
  EXPECT_TRUE(Close(handle));
}

TEST_F(PosixTest, RootLengths) {
  std::string volumes = temp.MakeFolder("vols");
  ::setenv("CORVANTA_VOLUMES_DIR", volumes.c_str(), 1);
  // The length includes the slash after the volume's name when there is one: "/Volumes/Disk/x" has
  // 14, and without anything behind the name it is 13. Below /media and /run/media a user's name
  // comes before the volume, so "/media/ann" alone is no volume and its root is the single slash.
  // In the last case the folder's name only begins like the configured one, which does not make it
  // a volume folder.
  struct Case {
    std::string path;
    uint32_t length;
  } cases[] = {
      {"relative/x", 0},
      {"/Users/x", 1},
      {"/Volumes/Disk/x", 14},
      {"/Volumes/Disk/", 14},
      {"/Volumes/Disk", 13},  // never longer than the path
      {"/volumes/Disk/x", 14},
      {"\\Volumes\\Disk\\x", 14},
      {"/media/ann/STICK/a", 17},
      {"/media/u/x", 10},
      {"/media/ann", 1},
      {"/media//x", 1},
      {"/run/media/ann/CD/x", 18},
      {"/run/media/ann/CD", 17},
      {volumes + "/Disc1/file", uint32_t(volumes.size() + 7)},
      {volumes + "/Disc1", uint32_t(volumes.size() + 6)},
      {volumes + "x/Disc1", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(GetRootLength(c.path.c_str()), c.length) << c.path;
  ::unsetenv("CORVANTA_VOLUMES_DIR");
  // Without the variable the same folder is an ordinary one, and only the leading slash is its
  // root.
  EXPECT_EQ(GetRootLength((volumes + "/Disc1").c_str()), 1u);
  EXPECT_FALSE(IsAbsolutePath(nullptr));
  EXPECT_TRUE(IsAbsolutePath("\\x"));
  EXPECT_FALSE(IsAbsolutePath("x/"));
}

TEST_F(PosixTest, AbsolutePathNormalisation) {
  // The results are compared exactly, including what is left in place: in "/a/b/../../c" the first
  // ".." takes b away and the second stays. A dot at the very start stays too, and a final one
  // leaves its slash.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"/a/b/../c", "/a/c"},       {"/a/b/../../c", "/a/../c"}, {"/./x", "/./x"},
      {"/a/./b", "/a/b"},          {"/a//b", "/a/b"},           {"/a/b/.", "/a/b/"},
      {"\\a\\b\\..\\c", "/a/c"},   {"/a/b/", "/a/b/"},
  };
  char out[256];
  for (const Case& c : cases) {
    ASSERT_TRUE(GetAbsolutePath(c.in, out, sizeof out, false)) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }
  char cwd[4096];
  ASSERT_TRUE(GetWorkingDirectory(cwd, sizeof cwd));
  ASSERT_TRUE(GetAbsolutePath("x/y", out, sizeof out, false));
  EXPECT_EQ(std::string(out), std::string(cwd) + "/x/y");
  // In the root folder a relative path gets one leading '/', not two.
  ASSERT_TRUE(SetWorkingDirectory("/"));
  // The working directory belongs to the whole process, so the result is kept and the old folder
  // restored before anything is checked.
  bool made = GetAbsolutePath("x/y", out, sizeof out, false);
  ASSERT_TRUE(SetWorkingDirectory(cwd));
  ASSERT_TRUE(made);
  EXPECT_STREQ(out, "/x/y");

  // Links along the existing part are resolved; a tail that does not exist stays.
  std::string real = temp.MakeFolder("real");
  ASSERT_EQ(::symlink(real.c_str(), temp.Join("link").c_str()), 0);
  char resolvedTemp[PATH_MAX];
  // The temporary folder may itself be reached through a link, so the expected text is built from
  // its resolved path.
  ASSERT_NE(::realpath(temp.c_str(), resolvedTemp), nullptr);
  ASSERT_TRUE(GetAbsolutePath(temp.Join("link/not/yet").c_str(), out, sizeof out, true));
  EXPECT_EQ(std::string(out), std::string(resolvedTemp) + "/real/not/yet");
}

TEST_F(PosixTest, WorkingDirectoryAndFreeSpace) {
  char saved[4096], now[4096];
  ASSERT_TRUE(GetWorkingDirectory(saved, sizeof saved));
  ASSERT_TRUE(SetWorkingDirectory(temp.c_str()));
  ASSERT_TRUE(GetWorkingDirectory(now, sizeof now));
  char resolved[PATH_MAX];
  ASSERT_NE(::realpath(temp.c_str(), resolved), nullptr);
  // The system reports the working directory with its links resolved, so it is compared with the
  // resolved path and not with the one that was set.
  EXPECT_STREQ(now, resolved);
  EXPECT_TRUE(SetWorkingDirectory(saved));
  EXPECT_FALSE(SetWorkingDirectory(temp.Join("none").c_str()));
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENOENT);
  char tiny[2];
  // Two bytes hold no more than "/" and the terminating zero.
  EXPECT_FALSE(GetWorkingDirectory(tiny, sizeof tiny));
  EXPECT_FALSE(GetWorkingDirectory(nullptr, 10));
  EXPECT_EQ(Error::GetLastError(), Error::kBadArgument);

  uint64_t free = GetFreeSpace(temp.c_str());
  EXPECT_GT(free, 0u);
  EXPECT_GT(GetFreeSpace(temp.Join("not/yet/there").c_str()), 0u);  // measured on the nearest folder
  EXPECT_EQ(GetFreeSpace(""), 0u);
  EXPECT_EQ(GetFreeSpace(nullptr), 0u);
  EXPECT_FALSE(SupportsSparseFiles("/"));
}

TEST_F(PosixTest, EnumerationStopsWhenTheCallbackSaysSoAndClassifiesLinks) {
  temp.WriteFile("f1", "");
  temp.WriteFile("f2", "");
  temp.MakeFolder("sub");
  ASSERT_EQ(::symlink(temp.Join("sub").c_str(), temp.Join("linkToSub").c_str()), 0);
  ASSERT_EQ(::symlink(temp.Join("gone").c_str(), temp.Join("dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(temp.Join("fifo").c_str(), 0600), 0);

  // The callback is a plain function without captures, so it reaches its results through the
  // context pointer handed to the enumeration.
  struct Seen {
    int calls = 0;
    std::vector<std::pair<std::string, uint32_t>> entries;
  };
  auto collect = [](const DirEntry* entry) -> uint8_t {
    auto* seen = static_cast<Seen*>(entry->context);
    ++seen->calls;
    seen->entries.emplace_back(entry->name, entry->isDirectory);
    return 1;
  };
  auto kinds = [&](bool doNotFollow) {
    Seen seen;
    EXPECT_TRUE(EnumerateDirectory(temp.c_str(), &seen, collect, doNotFollow));
    // The system lists a folder in no particular order; the map makes the result comparable.
    std::map<std::string, uint32_t> byName(seen.entries.begin(), seen.entries.end());
    return byName;
  };
  std::map<std::string, uint32_t> noFollow = kinds(true);
  // Links count as entries that are no folders, whether their target exists or not, and the fifo
  // is left out.
  EXPECT_EQ(noFollow, (std::map<std::string, uint32_t>{{"f1", 0}, {"f2", 0}, {"sub", 1}, {"linkToSub", 0}, {"dangling", 0}}));
  std::map<std::string, uint32_t> follow = kinds(false);
  // Following turns the link to the folder into a folder and drops the dangling one, as there is
  // nothing to classify.
  EXPECT_EQ(follow, (std::map<std::string, uint32_t>{{"f1", 0}, {"f2", 0}, {"sub", 1}, {"linkToSub", 1}}));

  Seen once;
  auto stopAtFirst = [](const DirEntry* entry) -> uint8_t {
    ++static_cast<Seen*>(entry->context)->calls;
    return 0;
  };
  // A zero from the callback ends the enumeration after that entry, and the caller sees it as
  // false.
  EXPECT_FALSE(EnumerateDirectory(temp.c_str(), &once, stopAtFirst, true));
  EXPECT_EQ(once.calls, 1);

  EXPECT_FALSE(EnumerateDirectory(temp.Join("none").c_str(), &once, collect, true));
  EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENOENT);
  // The number is ENOENT, followed by the folder that was asked for.
  EXPECT_EQ(NewestRecordText(), "Posix ProcessDirFast (2) - " + temp.Join("none"));
}

TEST_F(PosixTest, EntriesOfUnknownTypeAreLookedAtWithoutFollowingLinks) {
  using Posix::ClassifyEntry;
  using Posix::EntryKind;
  std::string folder = temp.MakeFolder("folder");
  std::string file = temp.WriteFile("file", "x");
  std::string link = temp.Join("link");
  ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(temp.Join("fifo").c_str(), 0600), 0);
  // Some file systems do not tell an entry's type while listing, so DT_UNKNOWN requires a look at
  // the path itself. An entry that has vanished by then is skipped rather than reported as an
  // error.
  struct Case {
    unsigned char type;
    std::string path;
    bool doNotFollow;
    EntryKind kind;
  } cases[] = {
      {DT_UNKNOWN, folder, true, EntryKind::kDirectory},
      {DT_UNKNOWN, file, true, EntryKind::kFile},
      {DT_UNKNOWN, link, true, EntryKind::kFile},        // the link itself, never its folder
      {DT_UNKNOWN, link, false, EntryKind::kDirectory},  // following asked for
      {DT_UNKNOWN, temp.Join("fifo"), true, EntryKind::kSkip},
      {DT_UNKNOWN, temp.Join("vanished"), true, EntryKind::kSkip},
      {DT_LNK, link, true, EntryKind::kFile},
      {DT_LNK, temp.Join("dangling"), false, EntryKind::kSkip},
      {DT_FIFO, temp.Join("fifo"), false, EntryKind::kSkip},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyEntry(c.type, c.path.c_str(), c.doNotFollow), c.kind) << c.path;
}

TEST_F(PosixTest, OpeningIntoAnOpenHandleClosesItsOldDescriptor) {
  std::string a = temp.WriteFile("a", "AAAA"), b = temp.WriteFile("b", "BB");
  // The count is only compared with later ones, so what the helper itself opens while counting
  // cancels out.
  int before = FileTest::OpenDescriptorCount();
  Handle* handle = nullptr;
  ASSERT_TRUE(Open(a.c_str(), kModeReadExisting, &handle));
  EXPECT_EQ(FileTest::OpenDescriptorCount(), before + 1);
  // The request is built by hand so that it can name a handle that is already open, which makes
  // the layer reuse that record.
  Request request{};
  request.op = kOpOpen;
  request.path = b.c_str();
  request.mode = kModeReadExisting;
  request.handle = handle;
  ASSERT_TRUE(Dispatch(GetStack(), &request));
  EXPECT_EQ(request.handle, handle);
  // Still one more than at the start: the descriptor of the first file was closed when the second
  // took its place.
  EXPECT_EQ(FileTest::OpenDescriptorCount(), before + 1);
  const Info* info = GetInfoPointer(handle);
  EXPECT_EQ(info->size, 2u);
  EXPECT_STREQ(info->name, b.c_str());
  // The record keeps the path it was opened with, whether the new one is longer or shorter.
  std::string longer = temp.WriteFile("a-name-longer-than-the-first", "CCC");
  // Goes from a long name to a short one and back, so both directions of a change in length are
  // covered.
  for (const std::string& path : {longer, a, longer}) {
    request.path = path.c_str();
    ASSERT_TRUE(Dispatch(GetStack(), &request));
    EXPECT_EQ(request.handle, handle);
    EXPECT_STREQ(GetInfoPointer(handle)->name, path.c_str());
    EXPECT_EQ(GetInfoPointer(handle)->size, path == a ? 4u : 3u);
  }
  EXPECT_EQ(FileTest::OpenDescriptorCount(), before + 1);
  EXPECT_TRUE(Close(handle));
  EXPECT_EQ(FileTest::OpenDescriptorCount(), before);
}

TEST_F(PosixTest, MoveNeverReplacesAndRenamesWithinAVolume) {
  std::string a = temp.WriteFile("a", "first"), b = temp.WriteFile("b", "second");
  // A rename by the system alone would silently replace the second file, so the move has to refuse
  // the taken name.
  EXPECT_FALSE(Move(a.c_str(), b.c_str()));
  EXPECT_EQ(Error::GetLastError(), Error::kBadArgument);
  EXPECT_EQ(TempDir::ReadFile(a), "first");
  EXPECT_EQ(TempDir::ReadFile(b), "second");
  std::string c = temp.Join("c");
  EXPECT_TRUE(Move(a.c_str(), c.c_str()));
  EXPECT_FALSE(TempDir::Exists(a));
  EXPECT_EQ(TempDir::ReadFile(c), "first");
  EXPECT_FALSE(Move(temp.Join("none").c_str(), temp.Join("d").c_str()));
  EXPECT_EQ(Error::GetLastError(), Error::kBadArgument);
}

class CrossDeviceMoveTest : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override { Testing::SetForceCrossDevice(true); }
  void TearDown() override { Testing::SetForceCrossDevice(false); }
};

TEST_F(CrossDeviceMoveTest, CopiesDataModeAndTimeThenDeletesTheSource) {
  std::string source = temp.WriteFile("src", std::string(3 * 1024 * 1024, 'q'));
  ::chmod(source.c_str(), 0751);
  // A moment long past, so a copy that simply got the current time would be noticed.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ::utimensat(AT_FDCWD, source.c_str(), times, 0);
  std::string destination = temp.MakeFolder("other") + "/dst";
  ASSERT_TRUE(Move(source.c_str(), destination.c_str()));
  EXPECT_FALSE(TempDir::Exists(source));
  EXPECT_EQ(TempDir::ReadFile(destination), std::string(3 * 1024 * 1024, 'q'));
  // 0751 is not what a new file gets by default, so it must come from the source.
  EXPECT_EQ(ModeOf(destination), mode_t(0751));
  struct stat st;
  ASSERT_EQ(::stat(destination.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_EQ(Names(temp.Join("other")), std::vector<std::string>{"dst"});
}

TEST_F(CrossDeviceMoveTest, AFailedWriteLeavesNoPartialDestination) {
  std::string source = temp.WriteFile("src", std::string(100, 's'));
  std::string folder = temp.MakeFolder("other");
  std::string destination = folder + "/dst";
  {
    // The layer takes part in writes, so the copy goes through requests and the fault can reach
    // it.
    Corvanta::Test::FaultInjection faults;
    faults.FailNth(Corvanta::Test::FileFault::kWrite, 1, EIO);
    EXPECT_FALSE(Move(source.c_str(), destination.c_str()));
    EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + EIO);
    // Proves that the move failed because of the fault and not for another reason beforehand.
    EXPECT_EQ(faults.Injected(), 1u);
  }
  EXPECT_EQ(TempDir::ReadFile(source), std::string(100, 's'));
  EXPECT_TRUE(Names(folder).empty());  // neither the destination nor a temporary copy
}

TEST_F(CrossDeviceMoveTest, ASourceThatCannotBeDeletedFailsTheMoveAndLeavesNoCopy) {
  // As nobody: the source is readable but its folder is not writable.
  ::chmod(temp.c_str(), 0755);
  // Removing a name needs write permission for its folder, not for the file. With 0755 another
  // user can read the file but not delete it.
  std::string locked = temp.MakeFolder("locked");
  ::chmod(locked.c_str(), 0755);
  std::string source = temp.WriteFile("locked/src", "data");
  ::chmod(source.c_str(), 0644);
  std::string open = temp.MakeFolder("open");
  ::chmod(open.c_str(), 0777);
  std::string destination = open + "/dst";
  // The returned number tells which step went wrong; -1 means that the change of user was not
  // possible.
  int result = FileTest::RunAsNobody([&] {
    if (Move(source.c_str(), destination.c_str())) return 1;
    if (Error::GetLastError() != Error::kSystemErrorBase + EACCES) return 2;
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "needs root to drop to nobody";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(TempDir::ReadFile(source), "data");
  // The copy was complete when deleting the source failed, and it is taken back so that the file
  // does not exist twice.
  EXPECT_TRUE(Names(open).empty());
}

TEST_F(PosixTest, CopyReplacesOnlyWhenAskedAndNeverLeavesAPartialFile) {
  std::string source = temp.WriteFile("src", "new contents");
  std::string existing = temp.WriteFile("dst", "old");
  // Without the flag an existing destination is refused and keeps its content.
  EXPECT_FALSE(Copy(source.c_str(), existing.c_str(), false));
  EXPECT_EQ(Error::GetLastError(), Error::kOpenFailed);
  EXPECT_EQ(TempDir::ReadFile(existing), "old");
  {
    Corvanta::Test::FaultInjection faults;
    faults.FailNth(Corvanta::Test::FileFault::kWrite, 1, ENOSPC);
    // The destination is replaced only once the new data is complete, so a full disk during the
    // copy does not touch it.
    EXPECT_FALSE(Copy(source.c_str(), existing.c_str(), true));
    EXPECT_EQ(Error::GetLastError(), Error::kSystemErrorBase + ENOSPC);
  }
  EXPECT_EQ(TempDir::ReadFile(existing), "old");  // the old file survives a failed replacement
  // A successful copy leaves no end-of-file code or record behind.
  Error::SetLastError(0);
  const Error::Record* newestBefore = Error::GetRecords();
  EXPECT_TRUE(Copy(source.c_str(), existing.c_str(), true));
  EXPECT_EQ(Error::GetLastError(), 0u);
  // Compares the record's address: an unchanged newest record means that none was added, although
  // reading reaches the end of the source.
  EXPECT_EQ(Error::GetRecords(), newestBefore);
  EXPECT_EQ(TempDir::ReadFile(existing), "new contents");
  // An empty source has no data to move, yet its destination must be created.
  std::string empty = temp.WriteFile("empty", "");
  EXPECT_TRUE(Copy(empty.c_str(), temp.Join("empty2").c_str(), false));
  EXPECT_TRUE(IsFile(temp.Join("empty2").c_str()));
  EXPECT_FALSE(Copy(temp.Join("none").c_str(), temp.Join("x").c_str(), false));
  EXPECT_EQ(Error::GetLastError(), Error::kFileNotFound);
  // A 25 MiB file takes three blocks.
  std::string big = temp.WriteFile("big", std::string(25 * 1024 * 1024, 'b'));
  Error::SetLastError(0);
  EXPECT_TRUE(Copy(big.c_str(), temp.Join("big2").c_str(), false));
  EXPECT_EQ(Error::GetLastError(), 0u);
  // Only the length is compared here.
  EXPECT_EQ(TempDir::ReadFile(temp.Join("big2")).size(), 25u * 1024 * 1024);
}

TEST_F(PosixTest, TheLockFileFlagTakesAnExclusiveLockOnWritingOpens) {
  std::string lock = temp.Join("x.lock");
  Handle* first = nullptr;
  Handle* second = nullptr;
  // The setting outlives this test, so the old value is kept and put back further down.
  bool previous = SetAdvisoryLockOnOpen(true);
  EXPECT_FALSE(previous);
  ASSERT_TRUE(Open(lock.c_str(), kModeCreateNew & ~kModeRead, &first));
  // The lock belongs to the open file and not to the process, so a second open conflicts even
  // here.
  EXPECT_FALSE(Open(lock.c_str(), kModeExisting | kModeWrite, &second));
  EXPECT_EQ(Error::GetLastError(), Error::kOpenFailed);
  // The record shows neither a number nor the path.
  EXPECT_EQ(NewestRecordText(), "Posix Open");
  // 0x0004 never takes the lock.
  EXPECT_TRUE(Open(lock.c_str(), kModeExisting | kModeWrite | kModeReadNoLock, &second));
  EXPECT_TRUE(Close(second));
  SetAdvisoryLockOnOpen(previous);
  // Without the flag the lock is not asked for; the first descriptor still holds it.
  int probe = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  // LOCK_NB makes flock answer at once instead of waiting for the first handle to let go.
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::close(probe);
  EXPECT_TRUE(Close(first));
}

TEST_F(PosixTest, PermissionFailuresAsAnOrdinaryUser) {
  ::chmod(temp.c_str(), 0755);
  std::string secret = temp.WriteFile("secret", "x");
  ::chmod(secret.c_str(), 0600);
  std::string readOnly = temp.WriteFile("readonly", "x");
  ::chmod(readOnly.c_str(), 0644);
  // Each check has its own return value, so the number reported by the parent names the one that
  // failed.
  int result = FileTest::RunAsNobody([&] {
    Handle* handle = nullptr;
    if (Open(secret.c_str(), kModeReadExisting, &handle)) return 1;
    // The general code is the same as for other failed opens; the reason, EACCES, is found in the
    // system error and as 13 in the record.
    if (Error::GetLastError() != Error::kOpenFailed || Error::GetSystemError() != EACCES) return 2;
    if (NewestRecordText() != "Posix Open (13) - " + secret) return 3;
    if (!IsLocked(readOnly.c_str())) return 4;  // cannot be opened for writing
    // The file's own bits play no part here: deleting changes the folder, which is writable for
    // its owner alone.
    if (Delete(readOnly.c_str())) return 5;    // the folder is not ours
    if (Error::GetLastError() != Error::kSystemErrorBase + EACCES) return 6;
    if (CreateDirectory((temp.Path() + "/sub").c_str(), false)) return 7;
    return 0;
  });
  if (result == -1) GTEST_SKIP() << "needs root to drop to nobody";
  EXPECT_EQ(result, 0);
  // Back in the parent, whose user made the file: the same question now gets the opposite answer.
  EXPECT_FALSE(IsLocked(readOnly.c_str()));  // the owner can write it
  EXPECT_FALSE(IsLocked(temp.c_str()));      // not a regular file
  EXPECT_EQ(Error::GetLastError(), Error::kBadArgument);
}

}  // namespace
}  // namespace Corvanta::File
