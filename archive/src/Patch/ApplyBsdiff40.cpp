// The bsdiff 4 layout with uncompressed blocks and 32-bit sign-and-magnitude numbers. Every block
// must be used up exactly; nothing outside the difference, the source or the target is touched.
#include <Corvanta/ByteOrder.h>
#include <Corvanta/Archive/Patch.h>

#include <algorithm>
#include <cstring>

namespace Corvanta::Patch {
namespace {

// Rebuilds a target by replaying control entries of three numbers: bytes to take from the
// difference block and add to the source, bytes to copy from the extra block, and a signed move of
// the source position. Each length is checked against what is left of its block and of the target
// before it is used. After a false return the target may be partly written.
constexpr size_t kHeaderSize = 32;
constexpr size_t kControlEntrySize = 12;

// The top bit is the sign: 0x80000005 gives -5, and 0x80000000 gives 0.
int64_t Number(const uint8_t* p) {
  uint32_t word = ByteOrder::LoadLe32(p);
  int64_t magnitude = word & 0x7FFFFFFF;
  return (word & 0x80000000u) ? -magnitude : magnitude;
}

}  // namespace

bool ApplyBsdiff40(const uint8_t* d, size_t n, uint8_t* t, size_t targetSize, const uint8_t* s, size_t sourceSize) {
  if (!d || n < kHeaderSize || std::memcmp(d, "BSDIFF40", 8) != 0) return false;
  int64_t controlLength = Number(d + 8);
  int64_t diffLength = Number(d + 16);
  int64_t storedTarget = Number(d + 24);
  if (controlLength < 0 || diffLength < 0 || storedTarget < 0) return false;
  if (static_cast<uint64_t>(storedTarget) != targetSize) return false;
  size_t body = n - kHeaderSize;
  // The second test subtracts only after the first has shown that this cannot wrap.
  if (static_cast<uint64_t>(controlLength) > body || static_cast<uint64_t>(diffLength) > body - controlLength) return false;
  size_t cl = static_cast<size_t>(controlLength), dl = static_cast<size_t>(diffLength), el = body - cl - dl;
  const uint8_t* control = d + kHeaderSize;
  const uint8_t* diff = control + cl;
  const uint8_t* extra = diff + dl;

  size_t cp = 0, dp = 0, ep = 0;
  size_t newPos = 0;
  int64_t oldPos = 0;
  const int64_t m = static_cast<int64_t>(std::min<size_t>(sourceSize, INT64_MAX));
  while (newPos < targetSize) {
    if (cl - cp < kControlEntrySize) return false;
    int64_t x = Number(control + cp), y = Number(control + cp + 4), z = Number(control + cp + 8);
    cp += kControlEntrySize;
    if (x < 0 || y < 0) return false;
    size_t ux = static_cast<size_t>(x), uy = static_cast<size_t>(y);
    if (ux > targetSize - newPos || ux > dl - dp) return false;
    if (ux) std::memcpy(t + newPos, diff + dp, ux);
    // Only the part of [oldPos, oldPos + x) inside the source adds anything.
    __int128 from = std::max<__int128>(0, -static_cast<__int128>(oldPos));
    // With oldPos -3, x 10 and a 5-byte source, i runs from 3 to 7 and adds s[0] to s[4]; the
    // other five bytes stay as the difference block gave them.
    __int128 to = std::min<__int128>(x, static_cast<__int128>(m) - oldPos);
    for (int64_t i = static_cast<int64_t>(from); i < to; ++i) {
      t[newPos + i] = static_cast<uint8_t>(t[newPos + i] + s[oldPos + i]);
    }
    dp += ux;
    newPos += ux;
    if (__builtin_add_overflow(oldPos, x, &oldPos)) return false;
    if (uy > targetSize - newPos || uy > el - ep) return false;
    if (uy) std::memcpy(t + newPos, extra + ep, uy);
    ep += uy;
    newPos += uy;
    // A move may leave the source on either side, since the next round clamps its range.
    if (__builtin_add_overflow(oldPos, z, &oldPos)) return false;
  }
  return cp == cl && dp == dl && ep == el;
}

}  // namespace Corvanta::Patch
