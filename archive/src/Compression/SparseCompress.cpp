// Run-length coder for runs of zero bytes: control bytes below 0x80 stand for 3 to 130 zeros,
// control bytes from 0x80 for 1 to 128 literal bytes that follow.
#include <Corvanta/ByteOrder.h>
#include <Corvanta/Archive/SComp.h>

#include <cstring>

namespace System_SComp {
namespace {

struct Writer {
  uint8_t* out;
  size_t capacity;
  size_t written;

  // Every run must end before the capacity; otherwise the step is rejected.
  bool Run(uint8_t control, const uint8_t* literals, size_t count) {
    if (count >= capacity || written >= capacity - 1 - count) return false;
    out[written++] = control;
    if (count) std::memcpy(out + written, literals, count);
    written += count;
    return true;
  }

  bool Literals(const uint8_t* bytes, size_t length) {
    while (length > 129) {
      if (!Run(0xFF, bytes, 128)) return false;
      bytes += 128;
      length -= 128;
    }
    if (length == 129) {
      // 129 would leave a single byte after a full run; split it as 1 + 128.
      if (!Run(0x80, bytes, 1) || !Run(0xFF, bytes + 1, 128)) return false;
      return true;
    }
    if (length) return Run(static_cast<uint8_t>(0x80 + (length - 1)), bytes, length);
    return true;
  }

  bool Zeros(size_t z) {
    while (z > 133) {
      if (!Run(0x7F, nullptr, 0)) return false;
      z -= 130;
    }
    if (z >= 131) {
      // 131 to 133 would leave fewer than 3 zeros after a full run.
      if (!Run(0x00, nullptr, 0)) return false;
      z -= 3;
    }
    if (z >= 3) return Run(static_cast<uint8_t>(z - 3), nullptr, 0);
    return true;
  }
};

}  // namespace

void SparseCompress(uint8_t* out, size_t* size, const uint8_t* in, size_t n, uint8_t) {
  size_t capacity = *size;
  if (capacity < 5 || n > UINT32_MAX) return;
  Corvanta::ByteOrder::StoreBe32(out, static_cast<uint32_t>(n));
  Writer writer{out, capacity, 4};

  size_t pos = 0;
  while (n - pos > 3) {
    // Find the first maximal zero run of 3 or more that a non-zero byte follows, else the
    // trailing zeros of the input.
    size_t scan = pos;
    size_t runStart = n;
    size_t runLength = 0;
    while (scan < n) {
      if (in[scan] != 0) {
        ++scan;
        continue;
      }
      size_t start = scan;
      while (scan < n && in[scan] == 0) ++scan;
      if (scan == n || scan - start >= 3) {
        runStart = start;
        runLength = scan - start;
        break;
      }
    }
    if (!writer.Literals(in + pos, runStart - pos)) return;
    pos = runStart;
    if (runLength >= 3) {
      if (!writer.Zeros(runLength)) return;
      pos += runLength;
    }
    // A shorter trailing run is left for the tail below.
  }
  if (pos < n) {
    // One to three bytes: the decoder clips the run to the size in the header.
    bool allZero = true;
    for (size_t i = pos; i < n; ++i) allZero = allZero && in[i] == 0;
    if (allZero ? !writer.Run(0x7F, nullptr, 0) : !writer.Run(0xFF, in + pos, n - pos)) return;
  }
  *size = writer.written;
}

}  // namespace System_SComp
