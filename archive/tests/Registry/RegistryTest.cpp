// The archive registry: slots, handles, references, closing and teardown.
#include <Corvanta/Archive/SFile.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Archive/Errors.h"
#include "Corvanta/Archive/Test/RegistryTesting.h"
#include "Registry/Registry.h"
#include "Registry/RegistryFixture.h"

namespace Varko = Corvanta::Varko;
using namespace RegistryTest;
using Varko::Archive;

namespace {
class ArchiveRegistry : public RegistryFixture {};

// Finds the slot from the handle alone, without checking that the handle still names its occupant.
// For a stale handle this is the count of whatever holds the slot now, or 0 when it is free.
int32_t SlotCount(ArchiveHandle handle) {
  return Varko::SlotStateCount(Varko::GetRegistry()->slots[Varko::HandleSlot(handle)].state.load());
}
}  // namespace

TEST(ArchiveHandles, LayoutOrdersByPriorityThenAge) {
  // From the top: priority 0x0007 in bits 48-63, the extension 0xFF in bits 40-47, sequence
  // 0x80000005 in bits 8-39 and slot 0x12 in the low byte.
  EXPECT_EQ(Varko::MakeArchiveHandle(0x12, 0x80000005, 7), 0x0007FF8000000512ull);
  // The sequence is sign-extended: bits 40-47 are 0xFF until the counter wraps.
  EXPECT_EQ(Varko::MakeArchiveHandle(0, 0x80000000, 0) >> 40 & 0xFF, 0xFFu);
  // The top bit of this sequence is clear, so the extension is zero.
  EXPECT_EQ(Varko::MakeArchiveHandle(0, 0x00000001, 0) >> 40 & 0xFF, 0x00u);
  EXPECT_EQ(Varko::HandleSequence(Varko::MakeArchiveHandle(3, 0x80001234, 0xFFFF)), 0x80001234u);
  // The slot sits below the sequence, so even the highest slot cannot lift an older archive above
  // a newer one of the same priority.
  EXPECT_LT(Varko::MakeArchiveHandle(255, 0x80000001, 1), Varko::MakeArchiveHandle(0, 0x80000002, 1));
  // Priority outweighs age: the largest sequence at priority 1 still sorts below the smallest one
  // at priority 2.
  EXPECT_LT(Varko::MakeArchiveHandle(255, 0xFFFFFFFF, 1), Varko::MakeArchiveHandle(0, 0x80000000, 2));
  EXPECT_EQ(Varko::MakeArchiveHandle(1, 0x80000001, 0xFFFF) >> 48, 0xFFFFu);
  // A priority of 17 bits has no place in the handle, and the result is 0, which stands for no
  // handle.
  EXPECT_EQ(Varko::MakeArchiveHandle(1, 0x80000001, 0x10000), 0u);
}

TEST_F(ArchiveRegistry, SlotLifecycleFromClaimThroughCloseAndTeardownToFree) {
  ArchiveHandle handle = OpenTestArchive(5, "life.vrk");
  ASSERT_NE(handle, 0u);
  SetWriteBack(handle, RecordingWriteBack);
  EXPECT_EQ(SlotCount(handle), 1);  // the open's own reference
  // The archive was opened under a lower-case name, so this also shows that the search ignores
  // case.
  EXPECT_EQ(SFileFindOpenArchive("LIFE.VRK"), handle);

  // Another user holds it: the close returns at once and the archive lives on, no longer open.
  Archive* held = Varko::GetArchivePtr(handle, true);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(SlotCount(handle), 2);
  EXPECT_TRUE(SFileCloseArchive(handle));
  EXPECT_TRUE(TeardownLog::Get().Take().empty());
  // The object may still be read here because the reference taken above keeps it alive; the close
  // took away the open count and the open's own reference.
  EXPECT_EQ(held->openCount.load(), 0);
  EXPECT_EQ(SFileFindOpenArchive("life.vrk"), 0u);
  Archive* again = Varko::GetArchivePtr(handle, true);
  EXPECT_EQ(again, held);  // the handle still resolves while referenced
  // The count went from 2 to 1 with the close and back to 2 with this lookup. Without this release
  // the next one would not be the last, and the teardown would not run.
  ASSERT_TRUE(Varko::ReleaseArchivePtr(again));

  // The last reference runs the write-back and frees the slot.
  EXPECT_TRUE(Varko::ReleaseArchivePtr(held));
  EXPECT_EQ(TeardownLog::Get().Take(), std::vector<ArchiveHandle>{handle});
  EXPECT_EQ(SlotCount(handle), 0);
  Varko::SetLastError(0);
  EXPECT_EQ(Varko::GetArchivePtr(handle, true), nullptr);
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_HANDLE);
  EXPECT_EQ(NewestRecordText(), "GetArchivePtr - SFILE_ERROR_INVALID_HANDLE");
}

TEST_F(ArchiveRegistry, SecondCloseOfAHeldArchiveIsStaleAndGivesBackOnlyItsOwnReference) {
  ArchiveHandle handle = OpenTestArchive(1, "twice.vrk");
  ASSERT_NE(handle, 0u);
  SetWriteBack(handle, RecordingWriteBack);
  // The count is now 2, so the first close leaves one reference and the archive stays in its slot.
  Archive* held = Varko::GetArchivePtr(handle, true);
  ASSERT_TRUE(SFileCloseArchive(handle));

  Corvanta::Error::SetLastError(0);
  // The second close still reports success. That the handle was stale shows in the thread's error
  // code and the newest record, not in the result.
  EXPECT_TRUE(SFileCloseArchive(handle));
  EXPECT_EQ(Corvanta::Error::GetLastError(), SFILE_ERROR_INVALID_HANDLE);  // the thread's code
  EXPECT_EQ(NewestRecordText(), "SFileCloseArchive - Stale Archive Handle - twice.vrk");
  EXPECT_EQ(SlotCount(handle), 1);  // only the holder's reference is left
  // Had the second close given back the holder's reference, the write-back would have run while
  // the holder still had the pointer.
  EXPECT_TRUE(TeardownLog::Get().Take().empty());

  EXPECT_TRUE(Varko::ReleaseArchivePtr(held));
  EXPECT_EQ(TeardownLog::Get().Take().size(), 1u);
}

TEST_F(ArchiveRegistry, CloseAfterTeardownIsRefusedWithInvalidHandle) {
  ArchiveHandle handle = OpenTestArchive(1);
  // Nobody else holds the archive, so this close tears it down. The next one already fails in its
  // lookup, which is why the record names GetArchivePtr and not the close.
  ASSERT_TRUE(SFileCloseArchive(handle));
  Varko::SetLastError(0);
  EXPECT_FALSE(SFileCloseArchive(handle));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_HANDLE);
  EXPECT_EQ(NewestRecordText(), "GetArchivePtr - SFILE_ERROR_INVALID_HANDLE");
}

TEST_F(ArchiveRegistry, FailedWriteBackFailsTheClose) {
  ArchiveHandle handle = OpenTestArchive(1);
  SetWriteBack(handle, FailingWriteBack);
  // The open's reference is the last one, so the write-back runs inside the close and its failure
  // becomes the result.
  EXPECT_FALSE(SFileCloseArchive(handle));
  EXPECT_EQ(OpenArchiveCount(), 0u);  // freed all the same
}

TEST_F(ArchiveRegistry, FullTableRefusesWith2201ThenReusesTheFreedSlotUnderANewHandle) {
  std::vector<ArchiveHandle> handles;
  // Takes every slot of the table; the handle has one byte for the slot, hence 256.
  for (int i = 0; i < 256; ++i) {
    handles.push_back(OpenTestArchive(1, "full.vrk"));
    ASSERT_NE(handles.back(), 0u) << i;
  }
  Corvanta::Error::SetLastError(0);
  EXPECT_EQ(OpenTestArchive(1, "one.vrk"), 0u);
  EXPECT_EQ(Corvanta::Error::GetLastError(), Corvanta::Error::kArchiveOutOfHandles);
  EXPECT_EQ(NewestRecordText(), "OpenTestArchive - Out of Archive Handles - one.vrk");

  // An entry from the middle: its slot is the one free place, so the next claim has to land there.
  ArchiveHandle old = handles[100];
  ASSERT_TRUE(SFileCloseArchive(old));
  ArchiveHandle reused = OpenTestArchive(1, "new.vrk");
  ASSERT_NE(reused, 0u);
  EXPECT_EQ(Varko::HandleSlot(reused), Varko::HandleSlot(old));
  EXPECT_NE(reused, old);
  // Slot and priority are the same, so the newer sequence alone makes the handle greater.
  EXPECT_GT(reused, old);  // newer at equal priority

  // The stale handle names the slot but not the archive in it.
  Varko::SetLastError(0);
  EXPECT_EQ(Varko::GetArchivePtr(old, true), nullptr);
  EXPECT_EQ(Varko::GetArchivePtr(old, false), nullptr);
  EXPECT_FALSE(SFileCloseArchive(old));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_HANDLE);
  // Neither the refused lookups nor the refused close touched the count of the new occupant.
  EXPECT_EQ(SlotCount(reused), 1);

  // Takes the place of the stale handle, so that the loop closes the archive now in the slot.
  handles[100] = reused;
  for (ArchiveHandle handle : handles) EXPECT_TRUE(SFileCloseArchive(handle));
}

TEST_F(ArchiveRegistry, PriorityAboveSixteenBitsIsRefusedWithoutTakingASlot) {
  auto* archive = new Archive;
  // One above the largest value that fits the 16 bits of priority in a handle.
  archive->priority = 0x10000;
  Varko::SetLastError(0);
  EXPECT_FALSE(Varko::ClaimArchiveSlot(Varko::GetRegistry(), archive, nullptr, "SFileOpenArchive", "big.vrk"));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(NewestRecordText(), "SFileOpenArchive - priority 0x10000 does not fit an archive handle - big.vrk");
  EXPECT_EQ(archive->handle, 0u);
  EXPECT_EQ(OpenArchiveCount(), 0u);
  // A refused claim leaves the object with its caller, who has to delete it.
  delete archive;

  ArchiveHandle top = OpenTestArchive(0xFFFF);
  EXPECT_EQ(top >> 48, 0xFFFFu);
  EXPECT_TRUE(SFileCloseArchive(top));
}

TEST_F(ArchiveRegistry, WalkByPriorityGoesFromTheHighestDownAndNewestFirst) {
  ArchiveHandle low = OpenTestArchive(1);
  ArchiveHandle highOld = OpenTestArchive(3);
  ArchiveHandle zero = OpenTestArchive(0);
  ArchiveHandle highNew = OpenTestArchive(3);
  ArchiveHandle top = OpenTestArchive(0xFFFF);
  std::vector<ArchiveHandle> walked;
  // Zero both starts the walk and ends it. The archive of priority 0 does not end it early,
  // because the sequence bits keep its handle from being zero.
  for (ArchiveHandle h = SFileGetNextArchiveByPriority(0); h; h = SFileGetNextArchiveByPriority(h))
    walked.push_back(h);
  const std::vector<ArchiveHandle> expected = {top, highNew, highOld, low, zero};
  EXPECT_EQ(walked, expected);

  ArchiveHandle listed[8];
  ASSERT_EQ(Varko::ListOpenArchives(listed, 8), 5u);
  EXPECT_EQ(std::vector<ArchiveHandle>(listed, listed + 5), expected);
  // Five archives are open but there is room for two. The check below asks just for descending
  // order, not for which two were listed.
  ASSERT_EQ(Varko::ListOpenArchives(listed, 2), 2u);  // bounded by the capacity
  EXPECT_GT(listed[0], listed[1]);

  for (ArchiveHandle h : expected) EXPECT_TRUE(SFileCloseArchive(h));
  EXPECT_EQ(SFileGetNextArchiveByPriority(0), 0u);
}

TEST_F(ArchiveRegistry, ViewKeepsItsParentAliveAndReleasesItInItsOwnTeardown) {
  ArchiveHandle parent = OpenTestArchive(1, "root.vrk");
  SetWriteBack(parent, RecordingWriteBack);
  // The view takes a reference on its parent, whose count is now 2; closing the parent brings it
  // to 1 and leaves it in its slot.
  ArchiveHandle view = OpenTestView(parent, "sub\\");
  ASSERT_NE(view, 0u);
  SetWriteBack(view, RecordingWriteBack);

  EXPECT_TRUE(SFileCloseArchive(parent));
  EXPECT_TRUE(TeardownLog::Get().Take().empty());  // the view still holds it
  EXPECT_NE(Varko::GetArchivePtr(parent, false), nullptr);

  EXPECT_TRUE(SFileCloseArchive(view));
  // The view's write-back comes first. Its teardown then releases the last reference on the
  // parent, and so the parent's teardown runs inside the same close.
  const std::vector<ArchiveHandle> order = {view, parent};
  EXPECT_EQ(TeardownLog::Get().Take(), order);
}

TEST_F(ArchiveRegistry, ViewTeardownResultKeepsAFailedWriteBack) {
  ArchiveHandle parent = OpenTestArchive(1, "root.vrk");
  // The parent stays open here, so the view's teardown merely lowers its count from 2 to 1. That
  // success must not replace the failed result of the write-back.
  ArchiveHandle view = OpenTestView(parent, "sub\\");
  SetWriteBack(view, FailingWriteBack);
  // The parent's release succeeds, but the view's changes were not written.
  EXPECT_FALSE(SFileCloseArchive(view));
  EXPECT_TRUE(SFileCloseArchive(parent));
}

namespace {
// Filled in by the hook and read once the close has returned. The starting values of the results
// are the opposite of what the test expects, so a hook that did not run fails the test.
struct InsideTeardown {
  ArchiveHandle own = 0;
  uint32_t nesting = 0;
  bool ownAdmitted = false;
  bool ownAdmittedWithoutReference = false;
  bool otherThreadAdmitted = true;
} inside;

// Runs inside the teardown of the archive it asks for, first on the thread doing the teardown and
// then on a fresh one.
bool ProbingWriteBack(Archive* archive) {
  inside.nesting = Varko::TeardownNesting();
  Archive* self = Varko::GetArchivePtr(inside.own, true);
  inside.ownAdmitted = self == archive;
  // The reference is given back before the hook ends. This release must succeed without starting a
  // second teardown, and the flag stays true just when both the lookup and the release went well.
  if (self) inside.ownAdmitted = Varko::ReleaseArchivePtr(self) && inside.ownAdmitted;
  inside.ownAdmittedWithoutReference = Varko::GetArchivePtr(inside.own, false) == archive;
  // Joining here keeps the archive in its teardown while the other thread asks, and makes its
  // answer visible before the hook returns.
  std::thread([] { inside.otherThreadAdmitted = Varko::GetArchivePtr(inside.own, true) != nullptr; }).join();
  return true;
}
}  // namespace

TEST_F(ArchiveRegistry, DyingArchiveAdmitsOnlyTheThreadTearingItDown) {
  inside = InsideTeardown{};
  inside.own = OpenTestArchive(1);
  SetWriteBack(inside.own, ProbingWriteBack);
  EXPECT_EQ(Varko::TeardownNesting(), 0u);
  EXPECT_TRUE(SFileCloseArchive(inside.own));
  EXPECT_EQ(inside.nesting, 1u);
  EXPECT_TRUE(inside.ownAdmitted);
  EXPECT_TRUE(inside.ownAdmittedWithoutReference);
  EXPECT_FALSE(inside.otherThreadAdmitted);
  EXPECT_EQ(Varko::TeardownNesting(), 0u);
}

namespace {
// Archive A dies on one thread while another thread, inside the teardown of archive B, asks for A.
struct CrossTeardown {
  // Guards the two flags below. The handle is set before the closing thread starts, and the two
  // results are written and read on the test's own thread, since B is closed there.
  std::mutex mutex;
  std::condition_variable changed;
  bool aDying = false;
  bool probed = false;
  ArchiveHandle a = 0;
  bool admitted = true;
  uint32_t nesting = 0;
} cross;

// Keeps A in the middle of its teardown until the probe is done. The wait gives up the mutex,
// which lets the test thread see the first flag and set the second.
bool BlockingWriteBackOfA(Archive*) {
  std::unique_lock<std::mutex> hold(cross.mutex);
  cross.aDying = true;
  cross.changed.notify_all();
  cross.changed.wait(hold, [] { return cross.probed; });
  return true;
}

bool ProbingWriteBackOfB(Archive*) {
  cross.nesting = Varko::TeardownNesting();
  Archive* a = Varko::GetArchivePtr(cross.a, true);
  cross.admitted = a != nullptr;
  // Were the lookup to succeed, the reference would still be returned, so that A could finish its
  // teardown.
  if (a) (void)Varko::ReleaseArchivePtr(a);
  return true;
}
}  // namespace

TEST_F(ArchiveRegistry, ThreadInsideAnotherTeardownIsNotLetIntoADyingArchive) {
  cross.a = OpenTestArchive(1, "a.vrk");
  ArchiveHandle b = OpenTestArchive(1, "b.vrk");
  SetWriteBack(cross.a, BlockingWriteBackOfA);
  SetWriteBack(b, ProbingWriteBackOfB);
  std::thread closer([] { EXPECT_TRUE(SFileCloseArchive(cross.a)); });
  {
    // Without this wait B could be closed while A is still open, and the probe would rightly be
    // let in.
    std::unique_lock<std::mutex> hold(cross.mutex);
    cross.changed.wait(hold, [] { return cross.aDying; });
  }
  // B's hook runs on this thread before the close returns, so the probe is over when the flag is
  // set below.
  EXPECT_TRUE(SFileCloseArchive(b));
  {
    std::lock_guard<std::mutex> hold(cross.mutex);
    cross.probed = true;
    cross.changed.notify_all();
  }
  closer.join();
  // Two teardowns are under way during the probe, yet the nesting is 1: it counts those of the
  // calling thread.
  EXPECT_EQ(cross.nesting, 1u);
  EXPECT_FALSE(cross.admitted);
}

namespace {
// The test tells the hook through the flag whether to refill the slot, and gets the new archive's
// handle back here.
ArchiveHandle windowReplacement = 0;
bool windowReplaces = false;

// Frees the slot between the lookup's handle check and its reference; claims it again when asked.
void FreeSlotInTheWindow(ArchiveHandle handle) {
  // The hook has to remove itself first: the close below does a lookup of its own and would enter
  // it again.
  Varko::Testing::SetLookupWindowHook(nullptr);
  EXPECT_TRUE(SFileCloseArchive(handle));
  if (!windowReplaces) return;
  // Fill every other slot so that the new archive must take the freed one.
  std::vector<ArchiveHandle> fillers;
  while (OpenArchiveCount() < 255) fillers.push_back(OpenTestArchive(1));
  // With 255 of the 256 slots taken, the freed one is the sole place left.
  windowReplacement = OpenTestArchive(1, "replacement.vrk");
  EXPECT_EQ(Varko::HandleSlot(windowReplacement), Varko::HandleSlot(handle));
  for (ArchiveHandle filler : fillers) EXPECT_TRUE(SFileCloseArchive(filler));
}
}  // namespace

TEST_F(ArchiveRegistry, LookupRacingWithTheSlotsTeardownTakesNoReference) {
  for (bool replaces : {false, true}) {
    SCOPED_TRACE(replaces ? "slot freed and claimed again" : "slot freed");
    windowReplaces = replaces;
    windowReplacement = 0;
    ArchiveHandle handle = OpenTestArchive(1);
    uint32_t slot = Varko::HandleSlot(handle);
    Varko::Testing::SetLookupWindowHook(FreeSlotInTheWindow);
    Varko::SetLastError(0);
    // The handle passes the check, then the hook frees the slot. A reference counted after that
    // would stay on a free slot, or on the replacement that the lookup was not asked for.
    EXPECT_EQ(Varko::GetArchivePtr(handle, true), nullptr);
    // Also clears the hook when the lookup did not reach the window, so that it cannot fire in a
    // later lookup.
    Varko::Testing::SetLookupWindowHook(nullptr);
    EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_HANDLE);
    const auto& state = Varko::GetRegistry()->slots[slot].state;
    if (replaces) {
      // The newer archive's count is its own: closing it tears it down at once.
      EXPECT_EQ(Varko::SlotStateCount(state.load()), 1);
      SetWriteBack(windowReplacement, RecordingWriteBack);
      EXPECT_TRUE(SFileCloseArchive(windowReplacement));
      // A reference left behind by the failed lookup would have kept the replacement alive, and
      // this log would be empty.
      EXPECT_EQ(TeardownLog::Get().Take(), std::vector<ArchiveHandle>{windowReplacement});
    }
    // Compares the whole state word and not just the count taken from it.
    EXPECT_EQ(state.load(), 0u);  // free, nothing left on the word
  }
}

TEST_F(ArchiveRegistry, ReleaseOfAnArchiveThatHoldsNoReferenceIsRefused) {
  ArchiveHandle handle = OpenTestArchive(1);
  SetWriteBack(handle, RecordingWriteBack);
  // An object that names the slot but is not its occupant, and one that was never claimed.
  Archive impostor, unclaimed;
  // The handle is right but the object is not, so the release has to compare the pointer with the
  // slot's occupant. The other object was refused no slot and given none; its handle is 0.
  impostor.handle = handle;
  Varko::SetLastError(0);
  EXPECT_FALSE(Varko::ReleaseArchivePtr(&impostor));
  EXPECT_FALSE(Varko::ReleaseArchivePtr(&unclaimed));
  EXPECT_FALSE(Varko::ReleaseArchivePtr(nullptr));
  EXPECT_EQ(SFileGetLastError(), SFILE_ERROR_INVALID_HANDLE);
  EXPECT_EQ(NewestRecordText(), "ReleaseArchivePtr - SFILE_ERROR_INVALID_HANDLE");
  // Had the impostor been accepted, the real archive would have lost the open's reference and been
  // torn down.
  EXPECT_EQ(SlotCount(handle), 1);
  EXPECT_TRUE(TeardownLog::Get().Take().empty());
  EXPECT_TRUE(SFileCloseArchive(handle));
  EXPECT_EQ(TeardownLog::Get().Take().size(), 1u);
}
