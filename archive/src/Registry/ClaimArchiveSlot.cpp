// Claiming a free slot for a new archive object and building its handle.
#include "Archive/Errors.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {

bool ClaimArchiveSlot(Registry* registry, Archive* archive, uint32_t* slotIndex, const char* caller,
                      const char* detail) {
  if (!caller) caller = "ClaimArchiveSlot";
  if (!detail) detail = "";
  // Such a priority has no room in a handle; the handle 0 would name no archive.
  if (archive->priority > kMaxHandlePriority)
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "%s - priority 0x%X does not fit an archive handle - %s", caller,
                archive->priority, detail);
  for (uint32_t tries = 0; tries < kSlotCount; ++tries) {
    uint32_t index = (registry->slotCounter.fetch_add(1, std::memory_order_relaxed) + 1) & 0xFF;
    ArchiveSlot& slot = registry->slots[index];
    uint64_t state = slot.state.load(std::memory_order_relaxed);
    if (SlotStateCount(state) != 0) continue;
    if (!slot.state.compare_exchange_strong(state, PackSlotState(archive->openSequence, kSlotBusy),
                                            std::memory_order_acquire, std::memory_order_relaxed))
      continue;
    // Busy under the new sequence: no reader can take a reference until the count becomes 1.
    ArchiveHandle handle = MakeArchiveHandle(index, archive->openSequence, archive->priority);
    slot.archive.store(archive, std::memory_order_relaxed);
    slot.handle.store(handle, std::memory_order_relaxed);
    slot.closeWord.store(0, std::memory_order_relaxed);
    archive->handle = handle;
    slot.state.store(PackSlotState(archive->openSequence, 1), std::memory_order_release);
    if (slotIndex) *slotIndex = index;
    return true;
  }
  return FailThread(Error::kArchiveOutOfHandles, "%s - Out of Archive Handles - %s", caller, detail);
}

}  // namespace Corvanta::Varko
