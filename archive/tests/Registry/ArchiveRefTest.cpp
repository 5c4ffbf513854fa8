// The scoped archive holder: references, the archive lock, moving between archives.
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "Registry/Registry.h"
#include "Registry/RegistryFixture.h"

namespace Varko = Corvanta::Varko;
using namespace RegistryTest;

namespace {
class ArchiveRefs : public RegistryFixture {};

// Whether another thread could take the archive's lock now (the lock is recursive for its holder).
bool LockFreeForOthers(ArchiveHandle handle) {
  Varko::Archive* archive = Varko::GetArchivePtr(handle, false);
  bool free = false;
  std::thread([&] {
    free = pthread_mutex_trylock(archive->lock.Native()) == 0;
    if (free) pthread_mutex_unlock(archive->lock.Native());
  }).join();
  return free;
}

int32_t References(ArchiveHandle handle) {
  return Varko::SlotStateCount(Varko::GetRegistry()->slots[Varko::HandleSlot(handle)].state.load());
}
}  // namespace

TEST_F(ArchiveRefs, LockedHolderLocksEachArchiveItMovesTo) {
  ArchiveHandle a = OpenTestArchive(1), b = OpenTestArchive(1);
  {
    Varko::ArchiveRef ref;
    ASSERT_TRUE(ref.AcquireLocked(a));
    EXPECT_EQ(References(a), 2);
    EXPECT_FALSE(LockFreeForOthers(a));

    ASSERT_TRUE(ref.Reassign(b));
    EXPECT_EQ(References(a), 1);
    EXPECT_TRUE(LockFreeForOthers(a));
    EXPECT_FALSE(LockFreeForOthers(b));
    EXPECT_EQ(ref->handle, b);

    // A refused handle leaves the holder empty, with nothing held.
    EXPECT_FALSE(ref.Reassign(a + 0x100));
    EXPECT_FALSE(ref);
    EXPECT_EQ(References(b), 1);
    EXPECT_TRUE(LockFreeForOthers(b));

    ASSERT_TRUE(ref.Reassign(a));  // still a locking holder
    EXPECT_FALSE(LockFreeForOthers(a));
  }
  EXPECT_EQ(References(a), 1);  // the destructor gave it back
  EXPECT_TRUE(LockFreeForOthers(a));
  EXPECT_TRUE(SFileCloseArchive(a));
  EXPECT_TRUE(SFileCloseArchive(b));
}

TEST_F(ArchiveRefs, PlainHolderTakesOnlyTheReference) {
  ArchiveHandle a = OpenTestArchive(1);
  Varko::ArchiveRef ref;
  ASSERT_TRUE(ref.Acquire(a));
  EXPECT_TRUE(LockFreeForOthers(a));
  EXPECT_EQ(References(a), 2);
  EXPECT_TRUE(ref.Release());
  EXPECT_TRUE(ref.Release());  // an empty holder
  EXPECT_EQ(References(a), 1);
  EXPECT_TRUE(SFileCloseArchive(a));
}

TEST_F(ArchiveRefs, LastReleaseThroughALockedHolderTearsDownWithTheLockGiven) {
  ArchiveHandle a = OpenTestArchive(1);
  SetWriteBack(a, FailingWriteBack);
  Varko::ArchiveRef ref;
  ASSERT_TRUE(ref.AcquireLocked(a));
  ASSERT_TRUE(SFileCloseArchive(a));  // the holder's reference is the last one now
  EXPECT_TRUE(TeardownLog::Get().Take().empty());
  EXPECT_FALSE(ref.Release());  // the write-back's result
  EXPECT_EQ(TeardownLog::Get().Take(), std::vector<ArchiveHandle>{a});
}
