// Creating a new entry in a writable archive (or a loose disk file standing in for one).
#include <cstring>
#include <memory>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Files/Files.h"
#include "Listfile/ListfileNames.h"
#include "Lookup/Lookup.h"
#include "Registry/BasePath.h"
#include "Registry/Registry.h"
#include "Space/Space.h"
#include "Tables/NamePool.h"
#include "Tables/Tables.h"

using namespace Corvanta::Varko;

namespace {

constexpr uint32_t kLooseModes = kOpenLooseWholeName | kOpenLooseFileName;

// Entry flags the writers cannot produce: enciphered data, any compression but the multi-method
// compressor, an entry that claims to exist before its data is written.
bool WritableEntryFlags(uint32_t flags) {
  const uint32_t compression = flags & kFileCompressMask;
  return !(flags & kFileEncryptMask) && (compression == 0 || compression == kFileCompress) && !(flags & kFileExists);
}

// A loose file below the base path; a name reaching outside it is refused.
bool CreateLooseBelowBase(const char* name, uint32_t flags, ArchiveFileHandle** out) {
  char path[kLoosePathSize];
  if (!IsContainedName(name))
    return Fail(SFILE_ERROR_BAD_PATHNAME, "SFileCreateFile - SFILE_ERROR_BAD_PATHNAME - %s", name);
  if (!JoinBasePath(name, path, sizeof path)) return false;  // the join has reported why
  return CreateLooseFile(path, flags, out);
}

// Takes back what a failed create entered: its hash entry and its reservation.
void UndoCreate(Archive* archive, const char* name, uint32_t size) {
  (void)RemoveHashEntry(archive, name);  // the entry was entered by this create
  GiveBackReservation(archive, Room(size, archive->header.rawChunkSize));
}

}  // namespace

bool SFileCreateFile(ArchiveHandle handle, const char* name, uint32_t size, uint32_t flags, ArchiveFileHandle** out) {
  if (!out || !name) return FailQuiet(SFILE_ERROR_INVALID_PARAMETER);
  *out = nullptr;
  if (std::strpbrk(name, "\r\n")) return false;
  ArchiveRef archive;
  const bool resolved = archive.AcquireLocked(handle);
  if (flags & kOpenLooseFileName) return CreateLooseBelowBase(name, flags, out);
  if (!resolved) return false;

  char full[kLoosePathSize];
  const char* entryName = name;
  if (!archive->viewSubPath.empty()) {
    // Names of a directory archive or a view are below its sub-path.
    if (!IsContainedName(name))
      return Fail(SFILE_ERROR_BAD_PATHNAME, "SFileCreateFile - SFILE_ERROR_BAD_PATHNAME - %s", name);
    if (!SFileMakeFullPath(full, sizeof full, archive->viewSubPath.c_str(), name)) return false;
    entryName = full;
    if (archive->IsDirectoryArchive()) return CreateLooseFile(full, flags, out);
    if (archive->IsView() && !archive.Reassign(archive->parent)) return false;
  }
  if (archive->IsDirectoryArchive()) return CreateLooseFile(entryName, flags, out);
  if (!PrepareArchiveForWriting(archive.get())) return false;

  const uint32_t ioFlags = flags & kCreateIOFlags;
  uint32_t entryFlags = flags & ~kCreateIOFlags & ~kLooseModes;
  if (!WritableEntryFlags(entryFlags))
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileCreateFile - flags 0x%x cannot be written - %s", flags, name);
  char stored[kLoosePathSize];
  if (!NormalizeEntryName(entryName, stored, sizeof stored))
    return Fail(SFILE_ERROR_BAD_PATHNAME, "SFileCreateFile - SFILE_ERROR_BAD_PATHNAME - %s", name);
  if (flags & kOpenLooseWholeName)
    (void)RemoveHashEntry(archive.get(), stored);  // replaces the name's entry when it has one
  else if (FindHashEntry(archive.get(), stored, false) >= 0)
    return false;

  if (!ReserveSpace(archive.get(), size)) return false;
  FileEntry entry{};
  entry.position = ~uint64_t(0);
  entry.fileSize = size;
  entry.flags = entryFlags;
  if ((entryFlags & (kFileSingleUnit | kFileCompress)) == kFileCompress) entry.flags |= kFileSectorCompressed;
  uint32_t block = 0;
  if (!InsertHashEntry(archive.get(), stored, entry, &block)) {
    GiveBackReservation(archive.get(), Room(size, archive->header.rawChunkSize));
    return false;
  }
  FileEntry opened = entry;
  if (size == 0 || !(opened.flags & kFileCompressMask)) opened.flags &= ~kFileSingleUnit;
  if (!OpenNewFile(stored, archive.get(), ioFlags, &opened, block, out)) {
    UndoCreate(archive.get(), stored, size);
    return Fail(SFILE_ERROR_FILE_INVALID, "SFileCreateFile - SFILE_ERROR_FILE_INVALID");
  }
  if (!archive->namePool) archive->namePool = std::make_unique<NamePool>();
  const char* listed = AddListfileName(archive->namePool.get(), stored);
  if (!listed) {
    (void)SFileCloseFile(*out);  // nothing was written through it
    *out = nullptr;
    UndoCreate(archive.get(), stored, size);
    return Fail(SFILE_ERROR_FILE_INVALID, "SFileCreateFile - out of memory for the name - %s", name);
  }
  archive->nameList.push_back({listed, block});
  return true;
}
