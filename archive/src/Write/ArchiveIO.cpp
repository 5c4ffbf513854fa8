/*
 * Sends writes, size changes and flushes for an archive file as requests to its IO handle. Each
 * call returns false when the cell or its handle is null, or when the request fails.
 */
#include "Write/ArchiveIO.h"

#include <algorithm>

#include "IO/IOStack.h"

namespace Corvanta::Varko {
namespace {
// A request's length is set as 32 bits, so larger writes are split: 2.5 GiB goes out as 1, 1 and
// 0.5 GiB.
constexpr size_t kPiece = size_t(1) << 30;
}  // namespace

bool WriteArchiveBytes(ArchiveFileHandle* cell, const void* data, uint64_t position, size_t length) {
  if (!cell || !cell->io) return false;
  auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t done = 0; done < length;) {
    const uint32_t piece = uint32_t(std::min(length - done, kPiece));
    System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOWrite, cell->io);
    request.buffer = const_cast<uint8_t*>(bytes + done);
    request.offset = position + done;
    request.length = piece;
    // A short write counts as failure, and pieces sent before it stay written.
    if (!System_Varko::SendIORequest(cell->io, &request) || request.length != piece) return false;
    done += piece;
  }
  return true;
}

bool SetArchiveFileSize(ArchiveFileHandle* cell, uint64_t size) {
  if (!cell || !cell->io) return false;
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOSetSize, cell->io);
  request.offset = size;
  return System_Varko::SendIORequest(cell->io, &request);
}

bool FlushArchiveFile(ArchiveFileHandle* cell) {
  if (!cell || !cell->io) return false;
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOFlush, cell->io);
  return System_Varko::SendIORequest(cell->io, &request);
}

}  // namespace Corvanta::Varko
