// Repairs of an open file: its whole stored data fetched again by the streaming storage, or the
// file purged from the cache archive that holds it.
#include "Archive/Archive.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "IO/IOHandle.h"
#include "Registry/Registry.h"
#include "Repair/Repair.h"
#include "Space/Space.h"
#include "Tables/TableOwner.h"

using namespace Corvanta::Varko;

namespace {
// The archive the file was found in (a view's handle), else its owner.
ArchiveHandle FoundIn(const System_Varko::IOHandle* file) {
  return file->foundIn ? file->foundIn : file->archive ? file->archive->handle : 0;
}
}  // namespace

bool SFileRepair(ArchiveFileHandle* cell) {
  if (!cell || !cell->io) return false;
  const System_Varko::IOHandle* file = cell->io;
  ArchiveRef found;
  if (!found.Acquire(FoundIn(file))) return false;
  Archive* archive = TableOwner(found.get());
  Corvanta::File::Handle* core = file->coreFile;
  uint64_t base = file->baseOffset;
  if (!core && archive->io && archive->io->io) {
    core = archive->io->io->coreFile;
    base = archive->io->io->baseOffset;
  }
  if (!core) return false;
  // The stored data and the raw-chunk digests after it.
  const uint64_t length = Room(file->entry.storedSize, archive->header.rawChunkSize);
  const bool marked = Corvanta::Storage::MarkRangeAbsent(core, base + file->entry.position, length);
  LogRepairOnDemand("Repair of %s: %s, %lld, %lld\n", file->name ? file->name : "", marked ? "success" : "failed",
                    (long long)file->entry.position, (long long)file->entry.storedSize);
  return marked;
}

bool SFileCachePurge(ArchiveFileHandle* cell) {
  if (!cell || !cell->io) return false;
  const System_Varko::IOHandle* file = cell->io;
  // A damaged copy is given up only where it is a cached copy: any other archive keeps its file.
  if (!IsInCacheArchive(file)) return false;
  const char* name = file->name ? file->name : "";
  const bool removed = SFileRemoveFile(FoundIn(file), name, 0) == kFileResultArchived;
  LogRepairOnDemand("Cache Purge of %s: %s\n", name, removed ? "success" : "failed");
  return removed;
}
