// The write-back of a changed archive, run once when its last reference goes.
#include <cstring>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Format/ArchiveHeader.h"
#include "HetBet/HetBet.h"
#include "Listfile/ListfileNames.h"
#include "Space/Space.h"
#include "Special/SpecialFiles.h"
#include "Write/ArchiveIO.h"
#include "Write/TableWriters.h"
#include "Write/WriteArchive.h"
#include "WriteCache/WriteCache.h"

namespace Corvanta::Varko {
namespace {

// Keeps the blocks that exist or describe free space, renumbered in order; hash entries follow
// their blocks, and those of dropped blocks are freed (a later index would otherwise name another
// block, or none).
void CompactBlocks(Archive* archive) {
  std::vector<FileEntry>& blocks = archive->blockTable;
  std::vector<uint32_t> renumbered(blocks.size(), kHashEntryFree);
  size_t kept = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (!(blocks[i].flags & kFileExists) && blocks[i].storedSize == 0) continue;
    renumbered[i] = uint32_t(kept);
    blocks[kept++] = blocks[i];
  }
  blocks.resize(kept);
  // A name whose block holds no file (the room a failed write left behind) is no name of the
  // archive: neither the hash table nor the listfile keeps it, or the listfile would name a file
  // that cannot be opened and the name could not be created again.
  auto holdsFile = [&](uint32_t now) { return now != kHashEntryFree && (blocks[now].flags & kFileExists); };
  for (HashEntry& e : archive->hashTable) {
    if (e.blockIndex >= kHashEntryDeleted) continue;
    if (e.blockIndex < renumbered.size() && holdsFile(renumbered[e.blockIndex]))
      e.blockIndex = renumbered[e.blockIndex];
    else
      e.blockIndex = kHashEntryDeleted;  // the rebuild drops it
  }
  for (ListfileName& n : archive->nameList) {
    if (n.blockIndex >= renumbered.size()) continue;
    const uint32_t now = renumbered[n.blockIndex];
    n.blockIndex = holdsFile(now) ? now : kHashEntryFree;
  }
}

void ClearExtendedFields(ArchiveHeader* h) {
  h->hetTablePos = h->hetTableSize = 0;
  h->betTablePos = h->betTableSize = 0;
  std::memset(h->md5HetTable, 0, sizeof h->md5HetTable);
  std::memset(h->md5BetTable, 0, sizeof h->md5BetTable);
}

bool WriteSteps(Archive* archive) {
  archive->lookupLocale = 0;
  archive->lookupPlatform = 0;
  archive->checksumFlags = kChecksumCrc32;
  RebuildFreeSpaceMap(archive);
  CompactBlocks(archive);
  {
    // The map names blocks by their old numbers; the write-back places everything at the used end.
    Lock::ScopedLock hold(archive->spaceMutex);
    archive->freeMap.clear();
  }

  std::string text;
  BuildListfileText(archive, &text);
  if (!WriteListfile(archive, text)) return false;
  if (!WriteAttributeFile(archive)) return false;

  const uint32_t blocks = uint32_t(archive->blockTable.size());
  if (!RebuildHashTable(archive, HashTableSizeFor(blocks))) {
    // The old table would name blocks by their old numbers and keep stale new-format tables.
    PrintStderr("*** WriteArchiveChanges: rebuilding the hash table failed\n");
    return false;
  }
  ClearExtendedFields(&archive->header);
  if (archive->header.formatVersion >= 2 && !text.empty() &&
      !WriteArchiveChangesNew(archive, text.data(), text.size()))
    return false;
  if (!WriteHashTable(archive)) return false;
  bool needsHiBlock = false;
  if (!WriteBlockTable(archive, &needsHiBlock)) return false;
  if (needsHiBlock && !WriteHiBlockTable(archive)) return false;
  // A new header that may not have reached the disk whole is taken back: the backup restores the
  // old archive at the next writable open.
  if (!WriteArchiveHeader(archive)) {
    PrintStderr("*** WriteArchiveChanges: writing archive header failed\n");
    (void)WriteCache::MarkUnfinished(archive);  // the backup stays for the next open either way
    return false;
  }
  if (!FlushArchiveFile(archive->io)) {
    PrintStderr("*** WriteArchiveChanges: flushing archive failed\n");
    (void)WriteCache::MarkUnfinished(archive);  // the backup stays for the next open either way
    return false;
  }
  return true;
}

}  // namespace

bool WriteArchiveChanges(Archive* archive) {
  Lock::ScopedLock lock(archive->lock);
  bool written = archive->io && WriteSteps(archive);

  if (archive->listfileAcquireCount < 2) {
    archive->listfileAcquireCount = 0;
    archive->nameList.clear();
    archive->namesComplete = 0;
  } else {
    --archive->listfileAcquireCount;
    PrintStderr("*** WriteArchiveChanges: listfile was Acquired more than Released\n");
  }
  if (archive->header.formatVersion >= 2 && archive->bet) {
    archive->hashTable.clear();
    archive->blockTable.clear();
  }
  return written;
}

}  // namespace Corvanta::Varko
