// Which IO handler and error handler an archived file gets, and the room they take.
#include <algorithm>

#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"

namespace System_Varko {

// The in-place flag is tested first, so it wins over read-write and does not depend on
// archiveWritable. A read-write open of an archive that is not writable falls through to a reader.
// For example, a compressed entry opened with kOpenReadWrite there gets kSectorRead, and with
// kOpenRaw added it gets kRead.
HandlerKind ChooseHandlerKind(const FileEntry* entry, uint32_t openFlags, bool archiveWritable) {
  const bool sectored = (entry->flags & kFileCompressMask) && !(openFlags & kOpenRaw);
  if (openFlags & kOpenInPlace) return sectored ? HandlerKind::kSectorInPlace : HandlerKind::kInPlace;
  if ((openFlags & kOpenReadWrite) && archiveWritable)
    return sectored ? HandlerKind::kSectorReadWrite : HandlerKind::kReadWrite;
  return sectored ? HandlerKind::kSectorRead : HandlerKind::kRead;
}

// The size must be that of the class later constructed for the kind, because the handler lives
// inside its file's single allocation.
size_t HandlerSize(HandlerKind kind) {
  switch (kind) {
    case HandlerKind::kRead: return sizeof(VarkoReadHandler);
    case HandlerKind::kReadWrite: return sizeof(VarkoReadWriteHandler);
    case HandlerKind::kInPlace: return sizeof(VarkoInPlaceReadWriteHandler);
    case HandlerKind::kSectorRead: return sizeof(SectorReadHandler);
    case HandlerKind::kSectorReadWrite: return sizeof(SectorReadWriteHandler);
    case HandlerKind::kSectorInPlace: return sizeof(SectorInPlaceReadWriteHandler);
  }
  return 0;
}

}  // namespace System_Varko

namespace Corvanta::Varko {

size_t ErrorHandlerSize(uint32_t openFlags) {
  if (openFlags & kOpenStandaloneRepair) return sizeof(VrkStandaloneRepairErrorHandler);
  // The flags alone cannot tell which of these two is constructed, so the larger size covers
  // either.
  return std::max(sizeof(VrkErrorHandler), sizeof(VrkRepairOnDemandErrorHandler));
}

}  // namespace Corvanta::Varko
