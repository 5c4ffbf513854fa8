// The requests of a ranged download: whole blocks of every part file the range touches, and the
// window of each that belongs to the caller.
#include <algorithm>

#include "Corvanta/Network/Transport.h"

namespace Corvanta::Streaming::Transport {
namespace {
constexpr int64_t kHeader = 32;

// The position in its part file of the data byte at in-part offset index (block headers counted).
int64_t PartPosition(int64_t index, int64_t blockSize) { return index + kHeader * (index / blockSize + 1); }
}  // namespace

bool BuildPartRanges(const char* requestPath, int64_t fileSize, int64_t offset, int64_t size,
                     const ChunkLayout* layout, std::vector<PartRange>* out, std::string* error) {
  out->clear();
  std::string path = requestPath ? requestPath : "";
  if (offset < 0 || size <= 0 || fileSize < 0 || offset > fileSize || size > fileSize - offset) {
    *error = "Range outside the file";
    return false;
  }
  if (!layout) {
    out->push_back(PartRange{path, offset, offset + size - 1, 0, size});
    return true;
  }
  // The layout comes from the manifest: nothing below may divide by it unchecked.
  const int64_t B = layout->blockSize, P = layout->partSize;
  if (B <= 0 || P <= 0 || P % B != 0) {
    *error = "Invalid chunk layout (block " + std::to_string(B) + ", part " + std::to_string(P) + ")";
    return false;
  }
  const int64_t end = offset + size - 1;
  // Whole blocks: from the block holding offset to the block holding end (or the file's end).
  const int64_t fetchFirst = offset / B * B;
  const int64_t fetchLast = std::min((end / B + 1) * B, fileSize) - 1;
  for (int64_t n = fetchFirst / P; n <= fetchLast / P; ++n) {
    const int64_t partStart = n * P;
    const int64_t dataFirst = std::max(fetchFirst, partStart);
    const int64_t dataLast = std::min(fetchLast, partStart + P - 1);
    const int64_t a = dataFirst - partStart, z = dataLast - partStart;
    PartRange part;
    part.url = path + "." + std::to_string(n);
    part.first = a + kHeader * (a / B);  // a block's header
    part.last = PartPosition(z, B);
    part.skip = std::max(offset, dataFirst) - dataFirst;
    part.length = std::min(end, dataLast) - std::max(offset, dataFirst) + 1;
    out->push_back(std::move(part));
  }
  return true;
}

}  // namespace Corvanta::Streaming::Transport
