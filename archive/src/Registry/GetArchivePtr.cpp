// Taking a reference to the archive a handle names.
//
// The protocol of a slot. Its state word is {sequence, count}: the open sequence of the archive in
// the slot and its reference count (0 free, kSlotBusy(+k) set up or torn down, n >= 1 references).
//   claim     CAS {any, 0} -> {seq, busy}; store archive, handle; store {seq, 1}       (release)
//   take      CAS {seq, n >= 1} -> {seq, n + 1}; the thread tearing the slot down also
//             CAS {seq, busy + k} -> {seq, busy + k + 1}                                  (acquire)
//   release   CAS {seq, n >= 2} -> {seq, n - 1}; the tearing-down thread busy + k -> busy + k - 1;
//             CAS {seq, 1} -> {seq, busy} starts the teardown
//   teardown  write-back, parent release; clear archive; destroy it; clear handle and close word;
//             store {0, 0}                                                                (release)
// The sequence in the word is the occupant's from its claim until the slot is freed, and a later
// claim brings a new one, so a word showing the handle's sequence with a count of 1 or more means
// that the handle's own archive is in the slot and open. A reference is only ever taken by a CAS
// from exactly such a word; the reference then keeps the archive there.
//
// Every interleaving of a taker that has checked the handle with the slot's other users:
//   - the slot is freed before the CAS: {0, 0} shows another sequence: fail, word untouched;
//   - the slot is freed and claimed again for another archive: another sequence: fail;
//   - the teardown has begun: {seq, busy}: fail, unless this thread is the one tearing it down
//     (a view's teardown releasing its parent, write-back code reaching its own archive);
//   - a release or another taker changed the count: the CAS fails, the word is read again and
//     judged afresh; when the last release's CAS to busy wins, the taker sees busy and fails;
//     when the taker's CAS wins, that release finds 2, only decrements, and the taker's own
//     release later runs the teardown.
// A failed take never changed the word, so there is no stray reference to give back and a failed
// lookup never reaches ReleaseArchivePtr, neither of its own archive nor of a newer one.
#include "Archive/Errors.h"
#include "Corvanta/Archive/Test/RegistryTesting.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Varko {
namespace {
std::atomic<Internal::LookupWindowHook> lookupWindowHook{nullptr};

// Whether the word shows the handle's archive in a state a new user may enter.
bool Admits(uint64_t state, uint32_t sequence, const ArchiveSlot& slot) {
  if (SlotStateSequence(state) != sequence) return false;
  int32_t count = SlotStateCount(state);
  return count >= 1 || (count < 0 && Internal::RunsTeardownOf(slot));
}

Archive* Take(ArchiveHandle handle, bool addReference) {
  ArchiveSlot& slot = GetRegistry()->slots[HandleSlot(handle)];
  if (slot.handle.load(std::memory_order_acquire) != handle) return nullptr;
  const uint32_t sequence = HandleSequence(handle);

  if (!addReference) {
    Archive* archive = slot.archive.load(std::memory_order_acquire);
    return archive && Admits(slot.state.load(std::memory_order_acquire), sequence, slot) ? archive : nullptr;
  }

  if (Internal::LookupWindowHook hook = lookupWindowHook.load(std::memory_order_relaxed)) hook(handle);
  uint64_t state = slot.state.load(std::memory_order_acquire);
  while (Admits(state, sequence, slot)) {
    if (slot.state.compare_exchange_weak(state, PackSlotState(sequence, SlotStateCount(state) + 1),
                                         std::memory_order_acquire, std::memory_order_acquire))
      return slot.archive.load(std::memory_order_relaxed);
  }
  return nullptr;
}
}  // namespace

Archive* GetArchivePtr(ArchiveHandle handle, bool addReference) {
  if (handle == 0) return nullptr;
  Archive* archive = Take(handle, addReference);
  if (!archive) Fail(SFILE_ERROR_INVALID_HANDLE, "GetArchivePtr - SFILE_ERROR_INVALID_HANDLE");
  return archive;
}

Archive* TryGetArchivePtr(ArchiveHandle handle) { return handle ? Take(handle, true) : nullptr; }

void Testing::SetLookupWindowHook(Internal::LookupWindowHook hook) {
  lookupWindowHook.store(hook, std::memory_order_relaxed);
}

}  // namespace Corvanta::Varko
