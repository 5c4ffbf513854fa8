// Where a name comes from: the search of one archive or of every open archive in priority order.
#include <cstring>
#include <string>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/File.h"
#include "Corvanta/String.h"
#include "Files/Files.h"
#include "Lookup/Lookup.h"
#include "Registry/BasePath.h"
#include "Registry/Registry.h"
#include "Tables/TableOwner.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {
namespace {

// All ones stands both for "no hint given" and for "no block found".
constexpr uint32_t kNoBlock = ~0u;

// One lookup's request and its answer, passed through each archive tried. SearchArchive fills
// found and block only when the name is found in an archive's tables or directory.
struct Search {
  const char* name;
  const uint8_t* md5;  // null: no filter
  uint32_t hint;
  int64_t requiredSize;
  uint32_t flags;
  char* path;
  Archive* found = nullptr;  // the archive whose tables (or directory) hold the name
  uint32_t block = kNoBlock;
};

// Locks an archive's tables for the search when the archive is being changed.
class SearchLock {
 public:
  // The lock belongs to the archive that owns the tables, so a search through a view and one
  // through its root exclude each other. locked_ remembers what was locked, and the destructor
  // unlocks exactly that.
  explicit SearchLock(Archive* archive) {
    Archive* tables = TableOwner(archive);
    if (tables->flags & kArchiveWritable) {
      tables->lock.Lock();
      locked_ = tables;
    }
  }
  ~SearchLock() {
    if (locked_) locked_->lock.Unlock();
  }
  SearchLock(const SearchLock&) = delete;
  SearchLock& operator=(const SearchLock&) = delete;

 private:
  Archive* locked_ = nullptr;
};

// Several blocks can share one MD5, and the hint chooses among them. With blocks 4, 9 and 15, no
// hint gives 4, hint 9 gives 9, hint 10 gives 15, and hint 20, past them all, gives the last, 15.
uint32_t FindByMd5(Archive* tables, const uint8_t* md5, uint32_t hint) {
  BuildMD5Index(tables);
  // The key is the 16 raw bytes with an explicit length, so a zero byte inside the digest does not
  // cut it short.
  auto range = tables->md5Index.equal_range(std::string(reinterpret_cast<const char*>(md5), 16));
  if (range.first == range.second) return kNoBlock;
  uint32_t first = kNoBlock, atOrAfter = kNoBlock, last = 0;
  for (auto it = range.first; it != range.second; ++it) {
    const uint32_t block = it->second;
    if (first == kNoBlock || block < first) first = block;
    if (block >= hint && (atOrAfter == kNoBlock || block < atOrAfter)) atOrAfter = block;
    if (block > last) last = block;
  }
  if (hint == kNoBlock) return first;
  return atOrAfter != kNoBlock ? atOrAfter : last;
}

// Tries the MD5 first and the name only when that finds no block. A block found either way must
// then pass the same filters on MD5, flags and size.
uint32_t SearchArchive(Archive* archive, Search* search) {
  if (!(search->flags & kOpenClosedArchives) && archive->openCount.load() < 1) return kLookupNotFound;
  SearchLock lock(archive);
  Archive* tables = TableOwner(archive);
  uint32_t block = search->md5 ? FindByMd5(tables, search->md5, search->hint) : kNoBlock;
  if (search->name && block == kNoBlock) {
    // A view's sub-path ends in a backslash when it is not empty, so "units\" and "a.txt" join to
    // "units\a.txt".
    const std::string composed = std::string(archive->viewSubPath.c_str()) + search->name;
    if (archive->IsDirectoryArchive()) {
      // A directory archive holds the files below its directory and nothing else.
      if (!IsContainedName(search->name) || composed.size() >= kLoosePathSize) return kLookupNotFound;
      // A directory given by an absolute path is used as it is; a relative one is placed below the
      // base path.
      if (File::GetRootLength(composed.c_str()) > 0)
        String::CopyBounded(search->path, composed.c_str(), kLoosePathSize);
      else if (!JoinBasePath(composed.c_str(), search->path, kLoosePathSize))
        return kLookupNotFound;
      if (File::GetFileType(search->path) != File::kTypeFile) return kLookupNotFound;
      search->found = archive;
      return kLookupInDirectory;
    }
    // The loose check in GetFileBlockEntry sees the name without the view's sub-path, so the
    // composed name gets its own check here before the tables are asked.
    if ((search->flags & kOpenLooseWholeName) && archive->IsView() && IsContainedName(composed.c_str()) &&
        JoinBasePath(composed.c_str(), search->path, kLoosePathSize) &&
        File::GetFileType(search->path) == File::kTypeFile)
      return kLookupLoose;
    const int64_t found = FindBlockIndex(tables, composed.c_str());
    block = found < 0 ? kNoBlock : uint32_t(found);
  }
  if (block == kNoBlock) return kLookupNotFound;
  FileEntry entry;
  if (!GetFileEntry(&entry, tables, block)) return kLookupNotFound;
  // This matters for a block found by name: it may hold other content than the digest asked for.
  if (search->md5 && std::memcmp(entry.md5, search->md5, 16) != 0) return kLookupNotFound;
  if (!(entry.flags & kFileExists)) return kLookupNotFound;
  if (search->requiredSize >= 0 && entry.storedSize != uint64_t(search->requiredSize)) return kLookupNotFound;
  // For a view this is the root, because the block index counts in the root's tables.
  search->found = tables;
  search->block = block;
  // A delete marker is an answer of its own: it ends a list search, so an archive later in the
  // list cannot bring the deleted name back.
  return (entry.flags & kFileDeleteMarker) ? kLookupDeleted : kLookupArchived;
}

bool IsAllZero(const uint8_t* bytes) {
  for (int i = 0; i < 16; ++i)
    if (bytes[i]) return false;
  return true;
}

}  // namespace

uint32_t GetFileBlockEntry(ArchiveHandle handle, const char* name, const uint8_t* md5, uint32_t flags,
                           ArchiveHandle* found, Archive** archive, uint32_t* blockIndex, char* pathBuffer,
                           int64_t requiredSize) {
  if (found) *found = 0;
  if (archive) *archive = nullptr;
  // The hint must be read before the next line resets the same variable for output.
  const uint32_t hint = blockIndex ? *blockIndex : kNoBlock;
  if (blockIndex) *blockIndex = kNoBlock;
  char localPath[kLoosePathSize];
  // Without a caller's buffer the paths go to a local one, so the helpers can write without a null
  // check.
  Search search{name, md5 && !IsAllZero(md5) ? md5 : nullptr, hint, requiredSize, flags,
                pathBuffer ? pathBuffer : localPath};
  search.path[0] = '\0';

  ArchiveRef given;
  if (handle && !given.Acquire(handle)) {
    Record(0, "%s - Null archive handle", "GetFileBlockEntry");
    return kLookupNotFound;
  }
  // Loose files are checked before kOpenNoArchives is looked at, so the two kinds of flag together
  // make a lookup on disk only.
  if (name && (flags & (kOpenLooseWholeName | kOpenLooseFileName)) && FindLooseFile(name, flags, search.path))
    return kLookupLoose;
  if (flags & kOpenNoArchives) return kLookupNotFound;

  uint32_t result = kLookupNotFound;
  ArchiveHandle searched = 0;
  Archive* holder = nullptr;  // the archive found, with the reference handed to the caller
  if (handle && !(flags & kOpenBelow)) {
    result = SearchArchive(given.get(), &search);
    searched = handle;
    // The reference is taken while the searched archive is still held. That also covers a view's
    // root, which the view itself references.
    if ((result == kLookupArchived || result == kLookupInDirectory || result == kLookupDeleted) && archive)
      holder = GetArchivePtr(search.found->handle, true);
  } else {
    ArchiveHandle handles[kSlotCount];
    // The list is a snapshot, so an archive may close before its turn; each one is referenced
    // again before use.
    const size_t count = ListOpenArchives(handles, kSlotCount);
    size_t i = 0;
    if (flags & kOpenBelow) {
      while (i < count && handles[i] != handle) ++i;
      ++i;  // the archives after the given one; none when it is not listed
    }
    for (; i < count && result == kLookupNotFound; ++i) {
      Archive* candidate = TryGetArchivePtr(handles[i]);
      if (!candidate) continue;  // closed meanwhile
      result = SearchArchive(candidate, &search);
      searched = handles[i];
      // The caller's reference must come before the candidate's release below, which could
      // otherwise tear down the archive just found.
      if (result != kLookupNotFound && result != kLookupLoose && archive)
        holder = GetArchivePtr(search.found->handle, true);
      // Holding the last reference of an archive closed meanwhile runs its teardown here; its
      // write-back reports its own failures.
      (void)ReleaseArchivePtr(candidate);
    }
  }
  if (result == kLookupNotFound || result == kLookupLoose) return result;
  // For a view this is the view's handle, while *archive receives the root.
  if (found) *found = searched;
  if (blockIndex && result == kLookupArchived) *blockIndex = search.block;
  if (archive) *archive = holder;
  return result;
}

}  // namespace Corvanta::Varko
