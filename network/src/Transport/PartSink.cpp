// One part's body written straight into the caller's buffer (once), checked block by block when
// the file has a chunk layout.
#include <cstring>

#include "Transport/TransportInternal.h"

namespace Corvanta::Streaming::Transport::Internal {

PartSink::PartSink(const PartRange& part, const ChunkLayout* layout, uint8_t* destination)
    : part_(part),
      chunked_(layout != nullptr),
      destination_(destination),
      verifier_(layout ? layout->blockSize : 1, part.last - part.first + 1, Place, this) {}

void PartSink::Place(void* self, int64_t index, const uint8_t* bytes, size_t n) {
  PartSink* sink = static_cast<PartSink*>(self);
  // Only the window [skip, skip + length) of the part's data belongs to the caller.
  int64_t from = std::max(index, sink->part_.skip);
  int64_t to = std::min(index + int64_t(n), sink->part_.skip + sink->part_.length);
  if (from < to) std::memcpy(sink->destination_ + (from - sink->part_.skip), bytes + (from - index), size_t(to - from));
}

bool PartSink::Take(const uint8_t* bytes, size_t n) {
  if (!chunked_) {
    Place(this, received_, bytes, n);
    received_ += int64_t(n);
    return true;
  }
  return verifier_.Feed(bytes, n);
}

}  // namespace Corvanta::Streaming::Transport::Internal
