// The blit: clamping, then one row loop per picture depth. The 32-bit rows, the common case of
// buttons, texts and animations, go four pixels at a time through SSE2 where the processor has it
// (every x86-64 one); the scalar loop gives the same results.
#include <algorithm>
#include <cstring>

#include "Blit/BlitInternal.h"
#include "Corvanta/Platform/Draw/Frame.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Corvanta::Platform::Draw {
namespace {

void Row24(uint32_t* out, const uint8_t* in, int32_t count, uint32_t opacity) {
  if (opacity == 255) {
    for (int32_t i = 0; i < count; ++i, in += 3)
      out[i] = kOpaqueBlack | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | uint32_t(in[2]);
    return;
  }
  const uint32_t keep = 255 - opacity;
  for (int32_t i = 0; i < count; ++i, in += 3) {
    const uint32_t d = out[i];
    const uint32_t r = Internal::Div255(in[0] * opacity + ((d >> 16) & 0xFF) * keep);
    const uint32_t g = Internal::Div255(in[1] * opacity + ((d >> 8) & 0xFF) * keep);
    const uint32_t b = Internal::Div255(in[2] * opacity + (d & 0xFF) * keep);
    out[i] = kOpaqueBlack | r << 16 | g << 8 | b;
  }
}

void Row32Scalar(uint32_t* out, const uint8_t* in, int32_t count, uint32_t opacity) {
  for (int32_t i = 0; i < count; ++i, in += 4) out[i] = Internal::Over32(out[i], in, opacity);
}

#if defined(__SSE2__)
// x / 255 rounded, for x up to 255 * 255 + 127, in each 16-bit lane.
inline __m128i Div255x8(__m128i x) { return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257)); }

// Two pixels of the picture in 16-bit lanes, turned from R, G, B, A into the frame's B, G, R, A
// memory order and scaled by the opacity, over two pixels of the frame.
inline __m128i OverTwo(__m128i source, __m128i frame, __m128i opacity, bool scale) {
  source = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
  if (scale) source = Div255x8(_mm_mullo_epi16(source, opacity));
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
  return _mm_add_epi16(source, Div255x8(_mm_mullo_epi16(frame, keep)));
}

void Row32(uint32_t* out, const uint8_t* in, int32_t count, uint32_t opacity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque = _mm_set1_epi32(int32_t(kOpaqueBlack));
  const __m128i scale = _mm_set1_epi16(int16_t(opacity));
  const bool scaled = opacity != 255;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, in += 16) {
    const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    // Four transparent pixels (all bytes 0) change nothing.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(source, zero)) == 0xFFFF) continue;
    __m128i* target = reinterpret_cast<__m128i*>(out + i);
    const __m128i frame = _mm_loadu_si128(target);
    const __m128i low = OverTwo(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(frame, zero), scale, scaled);
    const __m128i high = OverTwo(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(frame, zero), scale, scaled);
    _mm_storeu_si128(target, _mm_or_si128(_mm_packus_epi16(low, high), opaque));
  }
  Row32Scalar(out + i, in, count - i, opacity);
}
#else
void Row32(uint32_t* out, const uint8_t* in, int32_t count, uint32_t opacity) { Row32Scalar(out, in, count, opacity); }
#endif

}  // namespace

namespace Internal {
void BlitRow32Scalar(uint32_t* out, const uint8_t* in, int32_t count, uint8_t opacity) {
  Row32Scalar(out, in, count, opacity);
}
}  // namespace Internal

void Blit(Frame& frame, const Picture* picture, const RectI& source, Vector2I origin, uint8_t opacity) {
  RectI from = source;
  if (picture) {
    if (opacity == 0 || !picture->pixels || picture->width < 1 || picture->height < 1) return;
    if (picture->bitsPerPixel != 24 && picture->bitsPerPixel != 32) return;
    from = Intersect(from, {0, 0, picture->height, picture->width});
  }
  if (from.IsEmpty()) return;
  // In 64 bits: an origin far off the frame must not wrap around onto it.
  const RectI& clip = frame.Clip();
  const int64_t top = std::max<int64_t>(int64_t(from.top) + origin.y, clip.top);
  const int64_t left = std::max<int64_t>(int64_t(from.left) + origin.x, clip.left);
  const int64_t bottom = std::min<int64_t>(int64_t(from.bottom) + origin.y, clip.bottom);
  const int64_t right = std::min<int64_t>(int64_t(from.right) + origin.x, clip.right);
  if (top >= bottom || left >= right) return;
  const RectI area{int32_t(top), int32_t(left), int32_t(bottom), int32_t(right)};
  if (!picture) {
    frame.Fill(area, kOpaqueBlack);
    return;
  }

  const size_t bytesPerPixel = picture->bitsPerPixel / 8;
  const size_t stride = size_t(picture->width) * bytesPerPixel;
  const size_t sourceX = size_t(left - origin.x);
  const int32_t count = area.Width();
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const uint8_t* in = picture->pixels + size_t(y - int64_t(origin.y)) * stride + sourceX * bytesPerPixel;
    uint32_t* out = frame.Row(y) + area.left;
    if (bytesPerPixel == 3) Row24(out, in, count, opacity);
    else Row32(out, in, count, opacity);
  }
}

}  // namespace Corvanta::Platform::Draw
