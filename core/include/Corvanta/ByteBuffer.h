// An owned, growable byte array {size, bytes}; changed only through Resize.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Corvanta::Util {

struct ByteBuffer {
  size_t size = 0;
  uint8_t* bytes = nullptr;

  ByteBuffer() = default;
  // Without memory the buffer stays empty (size 0), which is what its users check.
  explicit ByteBuffer(size_t n) { (void)Resize(n); }
  ~ByteBuffer();
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;

  // n = 0 frees the bytes; otherwise a new array of n bytes keeping min(size, n) old bytes.
  // Bytes beyond the old size are not cleared. False (buffer unchanged) when memory is exhausted.
  [[nodiscard]] bool Resize(size_t n);
  uint8_t* data() { return bytes; }
  const uint8_t* data() const { return bytes; }
};

using Buffer = ByteBuffer;

}  // namespace Corvanta::Util
