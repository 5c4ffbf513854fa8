/*
 * Owns one heap block and its byte count. A move takes both and leaves the source empty, so a
 * block has one owner to free it.
 */
#include <cstring>
#include <utility>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Memory.h"

namespace Corvanta::Util {

ByteBuffer::~ByteBuffer() { Memory::Free(bytes); }

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : size(std::exchange(other.size, 0)), bytes(std::exchange(other.bytes, nullptr)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    Memory::Free(bytes);
    size = std::exchange(other.size, 0);
    bytes = std::exchange(other.bytes, nullptr);
  }
  return *this;
}

bool ByteBuffer::Resize(size_t n) {
  if (n == 0) {
    Memory::Free(bytes);
    bytes = nullptr;
    size = 0;
    return true;
  }
  if (n == size) return true;
  // The old block stays in place until the copy is done, so a failed allocation leaves contents
  // and size as they were. Growing from 4 to 10 copies 4 bytes.
  auto* fresh = static_cast<uint8_t*>(Memory::Alloc(n, 0, __FILE__, __LINE__, "ByteBuffer"));
  if (!fresh) return false;
  if (bytes) std::memcpy(fresh, bytes, size < n ? size : n);
  Memory::Free(bytes);
  bytes = fresh;
  size = n;
  return true;
}

}  // namespace Corvanta::Util
