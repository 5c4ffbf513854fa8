// Finding an open archive or view by its path and sub-path.
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/String.h"
#include "Registry/Registry.h"

using namespace Corvanta::Varko;

ArchiveHandle SFileFindOpenArchiveView(const char* path, const char* subPath) {
  if (!path) path = "";
  if (!subPath) subPath = "";
  Registry* registry = GetRegistry();
  for (const ArchiveSlot& slot : registry->slots) {
    ArchiveHandle handle = slot.handle.load(std::memory_order_acquire);
    // Quietly: a slot closed since it was read is simply passed over.
    Archive* archive = TryGetArchivePtr(handle);
    if (!archive) continue;
    // A closed archive that others still hold is no longer open under its path.
    bool match = archive->openCount.load(std::memory_order_acquire) >= 1 &&
                 Corvanta::String::EqualNoCase(archive->path.c_str(), path) &&
                 Corvanta::String::EqualNoCase(archive->viewSubPath.c_str(), subPath);
    // Not the last reference unless the archive was closed meanwhile; its teardown reports itself.
    (void)ReleaseArchivePtr(archive);
    if (match) return handle;
  }
  return 0;
}

ArchiveHandle SFileFindOpenArchive(const char* path) { return SFileFindOpenArchiveView(path, ""); }
