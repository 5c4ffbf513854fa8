// Entering names into a writable archive's hash table and taking them out again.
#include <pthread.h>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/String.h"
#include "Files/Files.h"
#include "Format/VRKHashString.h"
#include "Listfile/ListfileNames.h"
#include "Space/Space.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {
namespace {

constexpr size_t kMinGrownHashTable = 65536;
constexpr size_t kHashTableWarning = 0x100000;

bool TakeFreeSlot(Archive* archive, const char* name, const FileEntry& entry, uint32_t* blockIndex) {
  std::vector<HashEntry>& table = archive->hashTable;
  const size_t n = table.size();
  if (n == 0) return false;
  const size_t start = VRKHashString(name, kHashSlot) & (n - 1);
  for (size_t i = 0; i < n; ++i) {
    HashEntry& slot = table[(start + i) & (n - 1)];
    if (slot.blockIndex < kHashEntryDeleted) continue;
    const uint32_t block = uint32_t(archive->blockTable.size());
    slot = {VRKHashString(name, kHashName1), VRKHashString(name, kHashName2), archive->lookupLocale,
            archive->lookupPlatform, 0, block};
    archive->blockTable.push_back(entry);
    *blockIndex = block;
    return true;
  }
  return false;
}

}  // namespace

bool InsertHashEntry(Archive* archive, const char* name, const FileEntry& entry, uint32_t* blockIndex) {
  if (archive->blockTable.size() >= kHashEntryDeleted) {
    PrintStderr("SFileCreateFile: unable to insert an entry into the hash table!\n");
    return false;
  }
  if (TakeFreeSlot(archive, name, entry, blockIndex)) return true;
  const size_t grown = std::max(archive->hashTable.size() * 2, kMinGrownHashTable);
  if (grown >= kHashTableWarning) PrintStderr("SFileCreateFile: warning - hash table about to exceed 2^24 items!\n");
  if (grown <= 0x80000000u && RebuildHashTable(archive, uint32_t(grown)) &&
      TakeFreeSlot(archive, name, entry, blockIndex))
    return true;
  PrintStderr("SFileCreateFile: unable to insert an entry into the hash table!\n");
  return false;
}

bool RemoveHashEntry(Archive* archive, const char* name, int64_t hashSlot) {
  if (hashSlot < 0) hashSlot = FindHashEntry(archive, name, true);
  std::vector<HashEntry>& table = archive->hashTable;
  if (hashSlot < 0 || size_t(hashSlot) >= table.size()) return false;
  HashEntry& slot = table[size_t(hashSlot)];
  const uint32_t block = slot.blockIndex;
  FileEntry entry;
  const bool hasEntry = GetFileEntry(&entry, archive, block);

  std::vector<ListfileName>& names = archive->nameList;
  for (size_t i = 0; i < names.size();) {
    if (names[i].name && String::EqualNoCase(names[i].name, name)) {
      names[i] = names.back();
      names.pop_back();
    } else {
      ++i;
    }
  }
  // A probe runs on over deleted slots and stops at free ones.
  const HashEntry& next = table[size_t(hashSlot + 1) & (table.size() - 1)];
  slot.blockIndex = next.blockIndex != kHashEntryFree ? kHashEntryDeleted : kHashEntryFree;

  if (!hasEntry) return true;
  entry.flags &= ~kFileExists;
  // The data that ends the used space is given back at once; any other becomes a free area. While
  // a file is being written the used end is its start and stays where it is: the file's commit
  // moves it on from there. A writer of another thread holds the space mutex; one of this thread
  // holds a claim.
  pthread_mutex_t* space = archive->spaceMutex.Native();
  if (pthread_mutex_trylock(space) == 0) {
    const uint64_t usedEnd = archive->usedEnd.load();
    if (archive->spaceWriterDepth == 0 && usedEnd != ~uint64_t(0) &&
        entry.position + Room(entry.storedSize, archive->header.rawChunkSize) == usedEnd) {
      archive->usedEnd.store(entry.position);
      entry.storedSize = entry.fileSize = 0;
    }
    pthread_mutex_unlock(space);
  }
  StoreFileEntry(archive, block, entry);
  return true;
}

}  // namespace Corvanta::Varko
