// Marking a range of an open file's stored data remote, and which files a purge may take.
#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/Error.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"
#include "Repair/Repair.h"
#include "Tables/TableOwner.h"

namespace Corvanta::Varko {

bool MarkOffsetRemote(System_Varko::IOHandle* handle, uint64_t offset, uint32_t length) {
  const std::string context = ErrorContext(handle);
  System_Varko::IOHandler* handler = handle ? handle->handler : nullptr;
  System_Varko::IOHandle* source = handler ? handler->Source() : nullptr;
  // Positions of the handler count from its base in the archive; the archive starts at its
  // source's base offset in the file.
  const uint64_t base = source ? source->baseOffset + handler->BasePosition() : 0;
  const uint64_t at = base + offset;
  const bool inRange = source && handler->BasePosition() != System_Varko::kNoBasePosition && base >= source->baseOffset &&
                       at >= base;
  const long long shown = (long long)(inRange ? at : offset);
  if (inRange && Storage::MarkRangeAbsent(source->coreFile, at, length)) {
    LogRepairOnDemand("Succeeded to mark data (file = %s, offset = %lld, length = %d) remote \n", context.c_str(),
                      shown, int(length));
    return true;
  }
  LogRepairOnDemand("Failed to mark data (file = %s, offset = %lld, length = %d) remote \n", context.c_str(), shown,
                    int(length));
  Record(Error::kArchiveFileInvalid, "%s -  Failed to mark data (file = %s, offset = %lld, length = %d) remote",
         "MarkOffsetRemote", context.c_str(), shown, int(length));
  return false;
}

bool IsInCacheArchive(const System_Varko::IOHandle* handle) {
  return handle && handle->archive && (TableOwner(handle->archive)->flags & kArchiveWritableCache);
}

}  // namespace Corvanta::Varko
