// Shared pieces of the fuzz targets: little-endian header fields taken from the front of the
// input, and exactly sized heap copies so that AddressSanitizer sees any step outside a buffer.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace CorvantaFuzz {

// Output sizes derived from the input are capped so that one execution stays cheap.
constexpr size_t kMaxOutput = size_t{1} << 20;

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The next `bytes` bytes as a little-endian number; missing bytes count as zero.
  uint32_t Number(size_t bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i) {
      if (at_ < size_) value |= uint32_t{data_[at_++]} << (8 * i);
    }
    return value;
  }
  // Up to `count` further bytes; `count` becomes what was there.
  const uint8_t* Take(size_t* count) {
    *count = std::min(*count, size_ - at_);
    const uint8_t* p = data_ + at_;
    at_ += *count;
    return p;
  }
  size_t Left() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// A heap buffer of exactly `size` bytes (also 0), holding `bytes` when given.
inline std::unique_ptr<uint8_t[]> Exact(size_t size, const uint8_t* bytes = nullptr) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  if (bytes && size) std::memcpy(buffer.get(), bytes, size);
  return buffer;
}

// A broken promise of the code under test: stop with a message the fuzzer reports as a crash.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

inline size_t CapOutput(uint64_t size) { return size > kMaxOutput ? kMaxOutput : static_cast<size_t>(size); }
// A size field of the framing: every value up to the cap stays reachable.
inline size_t OutputSizeField(uint32_t value) { return value % (kMaxOutput + 1); }

// The framing of the patch targets: flags, the source length and a target size, then the source
// bytes, then the patch (or difference) bytes.
struct PatchCase {
  uint8_t flags = 0;
  size_t targetSize = 0;
  std::unique_ptr<uint8_t[]> source;
  size_t sourceSize = 0;
  std::unique_ptr<uint8_t[]> data;
  size_t dataSize = 0;
};
constexpr size_t kPatchCaseHeader = 6;

inline PatchCase ReadPatchCase(const uint8_t* bytes, size_t size) {
  Input input(bytes, size);
  PatchCase c;
  c.flags = static_cast<uint8_t>(input.Number(1));
  c.sourceSize = input.Number(2);
  c.targetSize = OutputSizeField(input.Number(3));
  const uint8_t* source = input.Take(&c.sourceSize);
  c.source = Exact(c.sourceSize, source);
  c.dataSize = input.Left();
  const uint8_t* data = input.Take(&c.dataSize);
  c.data = Exact(c.dataSize, data);
  return c;
}

}  // namespace CorvantaFuzz
