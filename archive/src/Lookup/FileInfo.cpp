// Whether a name exists, and its block entry.
#include "Archive/Archive.h"
#include "Corvanta/Archive/SFile.h"
#include "Lookup/Lookup.h"
#include "Registry/Registry.h"
#include "Tables/Tables.h"

using namespace Corvanta::Varko;

// Passes no archive out-parameter, so the lookup takes no reference and nothing needs releasing. A
// delete marker is reported as not found, while a loose file keeps its own result when the flags
// allow one.
uint32_t SFileHasFile(ArchiveHandle handle, const char* name, uint32_t flags, ArchiveHandle* found) {
  const uint32_t result = GetFileBlockEntry(handle, name, nullptr, flags, found, nullptr, nullptr, nullptr, -1);
  return result == kLookupDeleted ? kLookupNotFound : result;
}

// The value in *blockIndex goes in as a search hint and is then overwritten, so callers must set
// it before the call, to all ones for no hint.
uint32_t SFileGetFileInfo(ArchiveHandle handle, const char* name, const uint8_t* md5, uint32_t flags,
                          ArchiveHandle* found, uint32_t* blockIndex, int64_t requiredSize) {
  const uint32_t result =
      GetFileBlockEntry(handle, name, md5, flags, found, nullptr, blockIndex, nullptr, requiredSize);
  return result == kLookupDeleted ? kLookupNotFound : result;
}

// Succeeds only for a name held in an archive's block table, since loose and directory files have
// no block entry. On success a non-null archive receives a reference that the caller must release.
bool SFileGetFileEntry(ArchiveHandle handle, const char* name, const uint8_t* md5, uint32_t flags,
                       ArchiveHandle* found, Archive** archive, FileEntry* entry) {
  if (archive) *archive = nullptr;
  Archive* holder = nullptr;
  uint32_t block = ~0u;
  const uint32_t result = GetFileBlockEntry(handle, name, md5, flags, found, &holder, &block, nullptr, -1);
  if (result == kLookupArchived && holder && entry && GetFileEntry(entry, holder, block)) {
    if (archive) *archive = holder;
    else (void)ReleaseArchivePtr(holder);  // another holder keeps the archive: the lookup's own
    return true;
  }
  // A reference taken only for this lookup: the archive's users keep it.
  if (holder) (void)ReleaseArchivePtr(holder);
  return false;
}
