// The backup's name, its deletion, and copying a range between the archive and the backup.
#include <new>
#include <vector>

#include "Corvanta/Archive/VarkoIO.h"
#include "Write/ArchiveIO.h"
#include "WriteCache/WriteCache.h"

namespace Corvanta::Varko::WriteCache {

void BackupFileName(std::string* out, const char* archiveFileName) {
  *out = archiveFileName ? archiveFileName : "";
  *out += ".writeCacheBackup";
}

void Delete(const char* archiveFileName) {
  std::string backup;
  BackupFileName(&backup, archiveFileName);
  if (File::IsFile(backup.c_str())) (void)File::Delete(backup.c_str());  // a failure has been reported
}

bool CopyRange(const CopyEnd& source, const CopyEnd& destination, uint64_t sourcePosition,
               uint64_t destinationPosition, uint32_t length) {
  if (length == 0) return true;
  if (sourcePosition > uint64_t(INT64_MAX) || destinationPosition > uint64_t(INT64_MAX)) return false;
  std::vector<uint8_t> buffer;
  try {
    buffer.resize(length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint32_t count = length;
  bool read = source.file ? File::ReadAt(source.file, buffer.data(), int64_t(sourcePosition), &count)
                          : System_Varko::IOHandleRead(source.cell, buffer.data(), sourcePosition, length, &count);
  // At the end of a file the read answers true with fewer bytes: that is no copy either.
  if (!read || count != length) return false;
  if (destination.file) {
    count = length;
    return File::WriteAt(destination.file, buffer.data(), int64_t(destinationPosition), &count) && count == length;
  }
  return WriteArchiveBytes(destination.cell, buffer.data(), destinationPosition, length);
}

}  // namespace Corvanta::Varko::WriteCache
