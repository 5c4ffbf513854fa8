// An unsectored file read as stored: uncompressed entries and raw opens.
#include <algorithm>

#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"

namespace System_Varko {

bool VarkoReadHandler::PerformRead(void* buffer, uint64_t offset, uint32_t length) {
  return SourceRead(buffer, offset, length);
}

// The error handler is asked only for an archive that is not streamed; its answer then becomes the
// result of the read.
bool VarkoReadHandler::ReadData(void* buffer, uint64_t offset, uint32_t* length) {
  if (PerformRead(buffer, offset, *length)) return true;
  Corvanta::Varko::Record(Corvanta::Error::kArchiveIoFailed, "%s - PerformRead error %lld %d", "ReadData",
                          (long long)offset, int(*length));
  if (!owner_->archive || ArchiveIsStreamed() || !owner_->errorHandler) return false;
  return owner_->errorHandler->HandleNonStreamableFileError(owner_, buffer, offset, *length);
}

bool VarkoReadHandler::WriteData(const void*, uint64_t, uint32_t) { return false; }

// The limit is the stored size, because bytes are delivered as stored. With 1000 stored bytes, 200
// asked for at 900 become 100; a position at or past the end gives 0 before the subtraction could
// wrap.
uint32_t VarkoReadHandler::GetReadableLength(uint32_t length, uint64_t position) {
  const uint64_t size = Entry().storedSize;
  return position >= size ? 0 : uint32_t(std::min<uint64_t>(length, size - position));
}

}  // namespace System_Varko
