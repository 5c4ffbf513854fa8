// Giving a reference back, and the teardown that the last one runs (protocol: GetArchivePtr.cpp).
#include "Archive/Errors.h"
#include "Archive/Lifetime.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Varko {
namespace {

// Runs with the slot busy under the archive's sequence: no one else can enter it any more.
bool Teardown(ArchiveSlot& slot, Archive* archive) {
  slot.teardownOwner.store(Internal::ThreadToken(), std::memory_order_relaxed);
  Internal::EnterTeardown();
  bool result = true;
  if (archive->writeBack) {
    result = archive->writeBack(archive);
    // The archive on disk may be half written: its destruction keeps the backup for the next open.
    if (!result) archive->writeBackFailed = 1;
  }
  if (archive->IsView()) {
    // The view holds a reference on its parent, so the parent is still there to be looked up.
    Archive* parent = GetArchivePtr(archive->parent, false);
    bool released = parent && ReleaseArchivePtr(parent);
    result = result && released;
  }
  Internal::LeaveTeardown();
  slot.archive.store(nullptr, std::memory_order_relaxed);
  // A file that failed to close may not hold what was written: the close fails with it.
  bool destroyed = DestroyArchive(archive);
  result = result && destroyed;
  slot.closeWord.store(0, std::memory_order_relaxed);
  slot.handle.store(0, std::memory_order_relaxed);
  slot.teardownOwner.store(0, std::memory_order_relaxed);
  slot.state.store(0, std::memory_order_release);
  return result;
}

}  // namespace

bool ReleaseArchivePtr(Archive* archive) {
  if (!archive) return false;
  ArchiveSlot& slot = GetRegistry()->slots[HandleSlot(archive->handle)];
  const uint32_t sequence = archive->openSequence;
  uint64_t state = slot.state.load(std::memory_order_acquire);
  for (;;) {
    int32_t count = SlotStateCount(state);
    bool owned = SlotStateSequence(state) == sequence && count != 0;
    if (!owned || (count < 0 && !Internal::RunsTeardownOf(slot)))
      // Nothing of this archive is counted here: giving back a reference never taken would tear
      // down a freed archive or another archive in its slot.
      return Fail(SFILE_ERROR_INVALID_HANDLE, "ReleaseArchivePtr - SFILE_ERROR_INVALID_HANDLE");
    int32_t next = count == 1 ? kSlotBusy : count - 1;
    if (slot.state.compare_exchange_weak(state, PackSlotState(sequence, next), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
      return count == 1 ? Teardown(slot, archive) : true;
  }
}

}  // namespace Corvanta::Varko
