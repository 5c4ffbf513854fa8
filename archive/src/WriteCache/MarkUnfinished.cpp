// Putting the header of a change in progress back after a write-back that failed.
#include "Archive/Archive.h"
#include "IO/IOHandle.h"
#include "Write/ArchiveIO.h"
#include "WriteCache/WriteCache.h"

namespace Corvanta::Varko::WriteCache {

bool MarkUnfinished(Archive* archive) {
  if (archive->savedHeader.size() < 4 || !archive->io || !archive->io->io) return false;
  std::vector<uint8_t> header = archive->savedHeader;
  header[0] = header[1] = header[2] = header[3] = 0;
  const uint64_t base = archive->io->io->baseOffset;
  if (archive->headerOffset < base) return false;
  return WriteArchiveBytes(archive->io, header.data(), archive->headerOffset - base, header.size());
}

}  // namespace Corvanta::Varko::WriteCache
