// "BSD0": bsdiff data packed with runs (bit 7 set: literal bytes follow; clear: zero bytes).
#include <Corvanta/ByteOrder.h>
#include <Corvanta/ByteBuffer.h>
#include <Corvanta/Archive/Patch.h>

#include <algorithm>
#include <cstring>

namespace Corvanta::Patch {

namespace {
constexpr size_t kSizeField = 4;
constexpr size_t kLongestRun = 128;
}  // namespace

bool UnpackBsd0(const uint8_t* packed, size_t size, uint32_t headerAdjustment, Util::ByteBuffer* unpacked) {
  if (size < kSizeField) return false;
  uint32_t field = ByteOrder::LoadLe32(packed);
  if (field < headerAdjustment) return false;
  // The size field is outside input: never allocate more than the runs could produce.
  size_t producible = (size - kSizeField) > SIZE_MAX / kLongestRun ? SIZE_MAX : (size - kSizeField) * kLongestRun;
  size_t length = std::min<size_t>(field - headerAdjustment, producible);
  if (!unpacked->Resize(length)) return false;
  uint8_t* out = unpacked->bytes;
  if (length) std::memset(out, 0, length);  // bytes the runs do not reach stay zero

  size_t written = 0;
  size_t at = kSizeField;
  while (at < size) {
    uint8_t control = packed[at++];
    size_t count = (control & 0x7F) + 1u;
    size_t room = length - written;
    if (control & 0x80) {
      size_t present = std::min(count, size - at);
      size_t copied = std::min(present, room);
      if (copied) std::memcpy(out + written, packed + at, copied);
      written += copied;
      at += present;
    } else {
      written += std::min(count, room);
    }
  }
  return true;
}

}  // namespace Corvanta::Patch
