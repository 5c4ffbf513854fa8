// DCL over memory: the whole input in one piece, output appended up to the capacity.
#include <Corvanta/Archive/SComp.h>

#include <cstring>

namespace System_SComp {
namespace {

struct Source {
  const uint8_t* bytes;
  size_t size;
};

struct Sink {
  uint8_t* out;
  size_t capacity;
  size_t written;
};

size_t ReadOnce(void* argument, const uint8_t** bytes) {
  auto* source = static_cast<Source*>(argument);
  size_t size = source->size;
  *bytes = source->bytes;
  source->size = 0;
  return size;
}

int Append(void* argument, const uint8_t* bytes, size_t count) {
  auto* sink = static_cast<Sink*>(argument);
  if (count > sink->capacity - sink->written) return 1;
  std::memcpy(sink->out + sink->written, bytes, count);
  sink->written += count;
  return 0;
}

}  // namespace

bool DclDecompress(uint8_t* out, size_t* size, const uint8_t* in, size_t inSize) {
  Source source{in, inSize};
  Sink sink{out, *size, 0};
  int result = DclExplode(ReadOnce, &source, Append, &sink);
  *size = sink.written;
  return result == kDclOk;
}

// Implode streams are read, never written: a step that asks for one is always rejected.
void DclCompress(uint8_t*, size_t* size, const uint8_t*, size_t inSize, uint8_t) {
  *size = inSize;
}

}  // namespace System_SComp
