// The preparation that every first change of a writable archive goes through.
#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "Files/Files.h"
#include "IO/IOStack.h"
#include "Listfile/ListfileNames.h"
#include "Space/Space.h"
#include "Tables/Tables.h"
#include "Write/WriteArchive.h"
#include "WriteCache/WriteCache.h"

namespace Corvanta::Varko {
namespace {

const char* const kSpecialNames[] = {"(attributes)", "(signature)", "(listfile)"};

// The header's signature is cleared on disk until the write-back writes the header again, so that an
// interrupted change is never taken for a whole archive.
bool ClearSignature(Archive* archive) {
  static const uint8_t zeros[4] = {};
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOWrite, archive->io->io);
  request.buffer = const_cast<uint8_t*>(zeros);
  request.offset = 0;
  request.length = sizeof zeros;
  return System_Varko::SendIORequest(archive->io->io, &request) && request.length == sizeof zeros;
}

}  // namespace

bool PrepareArchiveForWriting(Archive* archive) {
  if (!(archive->flags & kArchiveWritable)) return false;
  if (!archive->io || !archive->io->io || archive->writeBack) return true;
  if (!InitializeTables(archive)) return false;
  // Changes are made to the classic lists, from which the write-back builds every table.
  if (archive->bet && archive->hashTable.empty())
    return Fail(Error::kArchiveIoFailed, "PrepareArchiveForWriting - archive opened with new tables only - %s",
                archive->path.c_str());
  if (!WriteCache::Write(archive)) return false;
  InitArchiveLayout(archive, archive->header.headerSize);
  (void)AcquireListfileNames(archive);  // incomplete names only keep the hash table from growing
  for (const char* name : kSpecialNames) (void)RemoveHashEntry(archive, name);  // absent ones are fine
  if (!ClearSignature(archive)) {
    ReleaseListfileNames(archive);
    return Fail(Error::kArchiveIoFailed, "PrepareArchiveForWriting - cannot write the archive header - %s",
                archive->path.c_str());
  }
  archive->writeBack = WriteArchiveChanges;
  return true;
}

}  // namespace Corvanta::Varko
