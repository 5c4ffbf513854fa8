// The write-cache backup: the header area and the tail (special files and tables) of an archive
// saved beside it before its first change, so that a crash before the write-back can be undone at
// the next open by path. The backup is "<archive file name>.writeCacheBackup":
//   u64 position A, u32 length A, u64 position B, u32 length B, range A, range B, MD5 of all before.
// Positions are file offsets (the header may lie after a user-data area).
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/File.h"

namespace Corvanta::Varko {

struct Archive;

namespace WriteCache {

// Saves the archive's header area and the tail from the lowest position its change may overwrite
// (its special files and tables) to its end. Only for a writable archive with a named file and no
// pending changes. False, with no backup left, when it cannot be made (one exists already, a read
// or write failed); the caller must then not change the archive.
[[nodiscard]] bool Write(Archive* archive);

// Called right after an archive file is opened by path for writing (a read-only open never
// writes), before its header is searched, and by an abort: a backup that is whole (size and MD5)
// and fits the archive (it saved the header the file holds, whose signature a change of this
// library cleared, and both ranges lie inside the file) is copied back through a writable handle
// of the file, the file is cut to its old end and flushed, and only then is the backup deleted. A
// damaged backup is deleted unapplied; one that does not fit is renamed "<backup>.rejected" (or
// ".rejected-N") unapplied and reported; a backup of an archive that this process holds open with
// pending changes is left alone. changedHere: the caller made the change itself (an abort), so a
// header that the change left whole (a created archive's) fits too. True when no backup was
// applied or the restore succeeded.
[[nodiscard]] bool Restore(ArchiveFileHandle* cell, bool changedHere);

// After a write-back that failed once it may have written the new header: puts back the header
// the change left on disk (the saved one, its signature cleared), so that the archive is never
// taken for whole and the next writable open finds the header its backup saved and restores the
// old state. False when the archive has no saved header or the write failed.
[[nodiscard]] bool MarkUnfinished(Archive* archive);

// Deletes the backup of that archive file name; no backup is not an error.
void Delete(const char* archiveFileName);

// One side of a copy: an IO handle cell (positions as the cell counts them) or a core file (file
// offsets).
struct CopyEnd {
  ArchiveFileHandle* cell = nullptr;
  File::Handle* file = nullptr;
};

// Reads the whole range from the source in one request, then writes it to the destination. A short
// or failed read fails before anything is written.
[[nodiscard]] bool CopyRange(const CopyEnd& source, const CopyEnd& destination, uint64_t sourcePosition,
                             uint64_t destinationPosition, uint32_t length);

}  // namespace WriteCache
}  // namespace Corvanta::Varko
