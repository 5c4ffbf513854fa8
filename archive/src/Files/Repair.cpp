// Repairs of an open file through the streaming storage, which this system does not switch on:
// without it no range can be fetched again, and no file is purged from a cache archive.
#include "Archive/Archive.h"
#include "Corvanta/Log.h"
#include "Corvanta/StorageHooks.h"
#include "IO/IOHandle.h"
#include "Registry/Registry.h"
#include "Space/Space.h"

using namespace Corvanta::Varko;

bool SFileRepair(ArchiveFileHandle* cell) {
  if (!cell || !cell->io || !Corvanta::Storage::StreamingIsOn()) return false;
  const System_Varko::IOHandle* file = cell->io;
  ArchiveRef found;
  if (!found.Acquire(file->foundIn ? file->foundIn : file->archive ? file->archive->handle : 0)) return false;
  Archive* archive = found->parentArchive ? found->parentArchive : found.get();
  Corvanta::File::Handle* core = file->coreFile;
  uint64_t base = file->baseOffset;
  if (!core && archive->io && archive->io->io) {
    core = archive->io->io->coreFile;
    base = archive->io->io->baseOffset;
  }
  if (!core) return false;
  const uint64_t length = Room(file->entry.storedSize, archive->header.rawChunkSize);
  const bool marked = Corvanta::Storage::MarkRangeAbsent(core, base + file->entry.position, length);
  Corvanta::Log::Printf(0, "Logs/repair-on-demand.log", "Repair of %s: %s, %lld, %lld\n", file->name,
                        marked ? "success" : "failed", (long long)file->entry.position,
                        (long long)file->entry.storedSize);
  return marked;
}

bool SFileCachePurge(ArchiveFileHandle*) {
  // Purging serves the streaming storage's cache archives; without the storage a failed read must
  // never cost a writable archive its file.
  return false;
}
