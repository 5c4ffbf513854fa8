// Removing a name (or the loose file standing in for it) and writing delete markers.
#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Files/Files.h"
#include "Lookup/Lookup.h"
#include "Registry/Registry.h"

using namespace Corvanta::Varko;
namespace Error = Corvanta::Error;
namespace File = Corvanta::File;
namespace Lock = Corvanta::Lock;

namespace {

// The name as the archive's tables hold it: a view's sub-path in front, '\\' separators.
bool TableName(ArchiveHandle found, const char* name, char* out, size_t size) {
  // Declared outside the branch because name may point into it until NormalizeEntryName has run.
  char full[kLoosePathSize];
  const Archive* view = GetArchivePtr(found, false);  // the caller's reference keeps it
  if (view && view->IsView()) {
    if (!SFileMakeFullPath(full, sizeof full, view->viewSubPath.c_str(), name)) return false;
    name = full;
  }
  return NormalizeEntryName(name, out, size);
}

}  // namespace

namespace Corvanta::Varko {

// Takes back the name of an entry. The stored name is made from the caller's handle, since only
// that tells whether a view's sub-path belongs in front.
void RemoveCreatedEntry(ArchiveHandle handle, const char* name) {
  ArchiveRef archive;
  if (!archive.AcquireLocked(handle)) return;
  char stored[kLoosePathSize];
  if (!TableName(handle, name, stored, sizeof stored)) return;
  // For a view the reference moves to its parent, and the name is removed from the parent's hash
  // table.
  if (archive->IsView() && !archive.Reassign(archive->parent)) return;
  (void)RemoveHashEntry(archive.get(), stored);  // gone already is as good
}

}  // namespace Corvanta::Varko

// Returns which kind of thing was removed: an archive's name or a loose file. A handle of 0 is
// accepted only together with kOpenNoArchives.
uint32_t SFileRemoveFile(ArchiveHandle handle, const char* name, uint32_t flags) {
  if (!name || (flags & kOpenLooseFileName) || (handle == 0 && !(flags & kOpenNoArchives))) {
    FailQuiet(SFILE_ERROR_INVALID_PARAMETER);
    return kFileResultFailed;
  }
  ArchiveHandle found = 0;
  Archive* archive = nullptr;
  char path[kLoosePathSize];
  // The lookup decides the rest: it gives the archive for an archived file and the path for a
  // loose one. An archive handed back here carries a reference that is released below on every
  // outcome.
  const uint32_t lookup = GetFileBlockEntry(handle, name, nullptr, flags, &found, &archive, nullptr, path, -1);
  uint32_t result = kFileResultFailed;
  switch (lookup) {
    case kLookupArchived: {
      // The lock belongs to the archive, so it is held only inside this case and let go before
      // ReleaseArchivePtr, which may drop the last reference.
      Lock::ScopedLock hold(archive->lock);
      char stored[kLoosePathSize];
      // Preparation runs first and fails for an archive without kArchiveWritable; one marked
      // kArchiveWritableCache may still lose the name.
      const bool changeable = PrepareArchiveForWriting(archive) || (archive->flags & kArchiveWritableCache);
      if (!changeable || !TableName(found, name, stored, sizeof stored))
        FailQuiet(Error::kArchiveIoFailed);
      else if (RemoveHashEntry(archive, stored))
        result = kFileResultArchived;
      else
        FailQuiet(Error::kArchiveIoFailed);
      break;
    }
    case kLookupInDirectory:
    case kLookupLoose:
      if (File::Delete(path)) result = kFileResultLoose;
      else FailQuiet(Error::kArchiveIoFailed);
      break;
    default:
      FailQuiet(SFILE_ERROR_FILE_NOT_FOUND);
      break;
  }
  if (archive && !ReleaseArchivePtr(archive)) {
    // The last reference ran the archive's write-back, and it failed: the removal is lost.
    FailQuiet(Error::kArchiveIoFailed);
    return kFileResultFailed;
  }
  return result;
}

// A delete marker is an empty file whose entry carries the marker flag, so the file is created
// with size 0 and then has its flags changed.
bool SFileCreateDeleteMarker(ArchiveHandle handle, const char* name) {
  {
    // The inner block ends this reference before the file is created; it serves only to refuse a
    // handle without open storage.
    ArchiveRef archive;
    if (!archive.Acquire(handle) || !archive->io) return false;
  }
  ArchiveFileHandle* cell = nullptr;
  if (!SFileCreateFile(handle, name, 0, 0, &cell)) return false;
  System_Varko::IOHandle* file = cell->io;
  file->entry.flags |= kFileExists | kFileDeleteMarker;
  // The handle's entry is changed first and then copied to the block table. Both must happen
  // before the close, which gives up the cell that file was taken from.
  StoreFileEntry(file->archive, file->blockIndex, file->entry);
  return SFileCloseFile(cell);
}
