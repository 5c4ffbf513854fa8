// The bottom layer over a growable memory buffer: the caller's ByteBuffer, or one of its own.
#include <cstring>
#include <new>

#include "Archive/Errors.h"
#include "Corvanta/ByteBuffer.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
using Corvanta::Util::ByteBuffer;

// Serves a file's requests straight from a ByteBuffer, with no layer beneath it. Open hangs a
// MemoryState on the handle, the other operations reach the buffer through it, and Close removes
// it. Write and SetSize share ResizeZeroed, so both grow the file in the same way.
constexpr size_t kOwnBufferSize = 32768;
constexpr uint64_t kMaxSize = 0xFFFFFFFFu;  // memory files are addressed with 32 bits

struct MemoryState {
  ByteBuffer* buffer;
  // Decides whether Close deletes the buffer; a caller's own buffer outlives the file with its
  // contents.
  bool owned;
};

MemoryState* StateOf(IORequest* request) { return static_cast<MemoryState*>(request->handle->memoryBuffer); }

// Grows or shrinks the buffer; bytes it gains read as zeros, never as what the heap held.
bool ResizeZeroed(ByteBuffer* buffer, uint64_t size) {
  // Taken before Resize changes it. Growing from 100 to 150 bytes then clears bytes 100 to 149.
  const size_t old = buffer->size;
  if (!buffer->Resize(size_t(size)))
    return Corvanta::Varko::Fail(Corvanta::Error::kArchiveIoFailed, "MemoryLayer - cannot hold %llu bytes",
                                 (unsigned long long)size);
  if (size > old) std::memset(buffer->bytes + old, 0, size_t(size) - old);
  return true;
}

bool Open(IOLayer*, IORequest* request) {
  // For an open, the request's buffer field carries a ByteBuffer, not data.
  auto* state = new (std::nothrow) MemoryState{static_cast<ByteBuffer*>(request->buffer), false};
  if (!state) return false;
  if (!state->buffer) {
    state->buffer = new (std::nothrow) ByteBuffer;
    state->owned = true;
    if (!state->buffer || !ResizeZeroed(state->buffer, kOwnBufferSize)) {
      // Deleting null is harmless, so one path covers both a failed allocation and a failed
      // resize.
      delete state->buffer;
      delete state;
      return false;
    }
  }
  request->handle->memoryBuffer = state;
  request->handle->position = 0;
  return true;
}

bool Close(IOLayer*, IORequest* request) {
  MemoryState* state = StateOf(request);
  if (state && state->owned) delete state->buffer;
  delete state;
  request->handle->memoryBuffer = nullptr;
  return true;
}

bool Read(IOLayer*, IORequest* request) {
  const ByteBuffer* buffer = StateOf(request)->buffer;
  // Only an offset past the end fails; one exactly at the end succeeds with a count of 0.
  if (request->offset > buffer->size) {
    request->length = 0;
    return false;
  }
  const size_t available = buffer->size - size_t(request->offset);
  // With 32768 bytes held, 100 wanted at offset 32760 are cut to 8.
  const size_t count = request->length < available ? request->length : available;
  if (count) std::memcpy(request->buffer, buffer->bytes + request->offset, count);
  request->length = uint32_t(count);
  return true;
}

bool Write(IOLayer*, IORequest* request) {
  ByteBuffer* buffer = StateOf(request)->buffer;
  const uint64_t end = request->offset + request->length;
  // The offset is tested by itself because the sum can wrap: an offset of 2^64 - 1 plus a length
  // of 2 gives an end of 1, which would pass.
  if (request->offset > kMaxSize || end > kMaxSize) {
    request->length = 0;
    return false;
  }
  // Writing past the end fills the gap with zeros: 10 bytes at offset 150 of a 100-byte file make
  // it 160 long, with 100 to 149 zero.
  if (end > buffer->size && !ResizeZeroed(buffer, end)) {
    request->length = 0;
    return false;
  }
  if (request->length) std::memcpy(buffer->bytes + request->offset, request->buffer, request->length);
  // The length is left as it came in, which reports the whole count as written.
  return true;
}

bool Flush(IOLayer*, IORequest*) { return true; }

bool GetSize(IOLayer*, IORequest* request) {
  request->offset = StateOf(request)->buffer->size;
  return true;
}

bool SetSize(IOLayer*, IORequest* request) {
  if (request->offset > kMaxSize) return false;
  // The request's flags are not consulted, so a reserve request changes the size as well.
  return ResizeZeroed(StateOf(request)->buffer, request->offset);
}

// The null slots are set position, reopen, discard buffers and physical span, which this layer
// does not implement.
constexpr IOLayer kMemoryLayer = {
    kLayerMemory, nullptr, {Open, Close, Read, Write, Flush, GetSize, SetSize, nullptr, nullptr, nullptr, nullptr}, {}};

}  // namespace

const IOLayer* MemoryLayerTable() { return &kMemoryLayer; }

}  // namespace System_Varko
