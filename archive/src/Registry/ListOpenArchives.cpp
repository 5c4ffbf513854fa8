// Reading the open handles without references: a handle read here may be closed before it is used,
// which then fails with 6.
#include <algorithm>
#include <functional>

#include "Corvanta/Archive/SFile.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {

size_t ListOpenArchives(ArchiveHandle* handles, size_t capacity) {
  if (!handles) return 0;
  Registry* registry = GetRegistry();
  size_t count = 0;
  for (const ArchiveSlot& slot : registry->slots) {
    if (count == capacity) break;
    if (ArchiveHandle handle = slot.handle.load(std::memory_order_acquire)) handles[count++] = handle;
  }
  std::sort(handles, handles + count, std::greater<ArchiveHandle>());
  return count;
}

}  // namespace Corvanta::Varko

ArchiveHandle SFileGetNextArchiveByPriority(ArchiveHandle handle) {
  Corvanta::Varko::Registry* registry = Corvanta::Varko::GetRegistry();
  ArchiveHandle best = 0;
  for (const Corvanta::Varko::ArchiveSlot& slot : registry->slots) {
    ArchiveHandle candidate = slot.handle.load(std::memory_order_acquire);
    // 0 starts above every handle, the all-ones one included.
    if (candidate > best && (handle == 0 || candidate < handle)) best = candidate;
  }
  return best;
}
