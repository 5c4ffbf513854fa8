// Lock files: one holder at a time, across processes too; released while still held; stale after
// 50 s without a touch.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Corvanta/Network/Storage.h"
#include "Corvanta/Test/FakeClock.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "Corvanta/Time.h"
#include "Storage/StorageTesting.h"

namespace Corvanta::Storage {
namespace {
using Corvanta::Test::TempDir;

void NoWait(uint32_t) {}

TEST(LockFile, OneHolderAtATime) {
  TempDir temp;
  LockFile first{nullptr, temp.Join("a.lock")};
  first.handle = CreateLockFile(first.name.c_str());
  ASSERT_TRUE(first.Held());
  EXPECT_EQ(CreateLockFile(first.name.c_str()), nullptr);
  EXPECT_EQ(Error::GetLastError(), uint32_t(Error::kLockFileNotCreated));
  ReleaseLockFile(first);
  EXPECT_FALSE(first.Held());
  EXPECT_FALSE(TempDir::Exists(first.name));
  LockFile second{CreateLockFile(first.name.c_str()), first.name};
  EXPECT_TRUE(second.Held());
  ReleaseLockFile(second);
}

// The file goes while its lock is still held: no other process can lock the file that is then
// deleted while a third makes a new one.
LockFile* releasing = nullptr;
int takenDuringDelete = -1;
void TryTakingOnDelete(Corvanta::Test::FileFault fault, const File::Request*, void*) {
  if (fault != Corvanta::Test::FileFault::kDelete || !releasing) return;
  File::Handle* other = CreateLockFile(releasing->name.c_str());
  takenDuringDelete = other != nullptr;
  if (other) (void)File::Close(other);
}

TEST(LockFile, ReleasingDeletesWhileStillHolding) {
  TempDir temp;
  LockFile lock{nullptr, temp.Join("b.lock")};
  lock.handle = CreateLockFile(lock.name.c_str());
  ASSERT_TRUE(lock.Held());
  Corvanta::Test::FaultInjection faults;
  releasing = &lock;
  faults.SetHook(TryTakingOnDelete, nullptr);
  ReleaseLockFile(lock);
  faults.SetHook(nullptr, nullptr);
  releasing = nullptr;
  EXPECT_EQ(takenDuringDelete, 0);
  EXPECT_FALSE(TempDir::Exists(temp.Join("b.lock")));
}

TEST(LockFile, ALockNotTouchedForFiftySecondsIsStale) {
  TempDir temp;
  Corvanta::Test::FakeClock clock(Time::GetTimestamp());
  LockFile lock{nullptr, temp.Join("c.lock")};
  lock.handle = CreateLockFile(lock.name.c_str());
  TouchLockFile(lock);
  EXPECT_FALSE(IsLockStale(lock, kLockStaleSeconds));  // held here
  LockFile other{nullptr, lock.name};
  clock.AdvanceMs(49000);
  EXPECT_FALSE(IsLockStale(other, kLockStaleSeconds));
  clock.AdvanceMs(2000);
  EXPECT_TRUE(IsLockStale(other, kLockStaleSeconds));
  ReleaseLockFile(lock);
  EXPECT_TRUE(IsLockStale(other, kLockStaleSeconds));  // no file at all
}

// Another process holds the lock: a new partial file cannot be made; once the holder is killed,
// the lock is free and the file opens.
TEST(LockFile, AFileLockedByAnotherProcessOpensOnceTheHolderIsKilled) {
  TempDir temp;
  Testing::SetSleeper(NoWait);
  const std::string path = temp.Join("data.vrk");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    int fd = ::open((path + ".lock").c_str(), O_CREAT | O_RDWR, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    (void)!::write(ready[1], "h", 1);
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  std::unique_ptr<PartialFile> file(OpenPartialFile(nullptr, path.c_str(), 3 * DefaultChunkSize, 1, nullptr));
  EXPECT_FALSE(file);
  ::kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  file.reset(OpenPartialFile(nullptr, path.c_str(), 3 * DefaultChunkSize, 1, nullptr));
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->LacksLock());
  ::close(ready[0]);
  ::close(ready[1]);
  Testing::SetSleeper(nullptr);
}

}  // namespace
}  // namespace Corvanta::Storage
