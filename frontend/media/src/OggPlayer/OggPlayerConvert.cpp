// The player's conversions: YCbCr frames to RGBA, float samples to 16-bit.
#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Corvanta/Frontend/Media/OggPlayer.h"

namespace Corvanta::Frontend {

namespace {

// One pixel of the table: R, G, B, 255.
inline void ConvertPixel(int32_t luma, int32_t cb, int32_t cr, uint8_t* out) {
  const int32_t l = 298 * luma;
  const int32_t u = cb - 128, v = cr - 128;
  out[0] = uint8_t(std::clamp((l + 409 * v - 4640) >> 8, 0, 255));
  out[1] = uint8_t(std::clamp((l - 100 * u - 208 * v - 4640) >> 8, 0, 255));
  out[2] = uint8_t(std::clamp((l + 516 * u - 4640) >> 8, 0, 255));
  out[3] = 255;
}

#if defined(__SSE2__)
// Sixteen pixels at a time in 16-bit lanes, exactly the table's integers: each product is split
// so that no sum leaves 16 bits, (298y + 409v - 4640) >> 8 being y + v + ((42y + 153v - 4640) >> 8),
// G's y - v + ((42y - 100u + 48v - 4640) >> 8) and B's y + 2u + ((42y + 4u - 4640) >> 8); the
// saturating pack is the clamp. The chroma terms are made once for the two pixels they serve.
inline void ConvertSixteen(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bias = _mm_set1_epi16(128);
  const __m128i y8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma));
  const __m128i u = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cb)), zero), bias);
  const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cr)), zero), bias);
  // Per chroma sample: what it adds before the shift, and what after it.
  const __m128i offset = _mm_set1_epi16(-4640);
  const __m128i rIn = _mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(153)), offset);
  const __m128i gIn = _mm_add_epi16(
      _mm_sub_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(48)), _mm_mullo_epi16(u, _mm_set1_epi16(100))), offset);
  const __m128i bIn = _mm_add_epi16(_mm_slli_epi16(u, 2), offset);
  const __m128i rOut = v, gOut = _mm_sub_epi16(zero, v), bOut = _mm_add_epi16(u, u);
  __m128i channel[3][2];  // R, G, B of pixels 0-7 and 8-15, 16-bit
  for (int part = 0; part < 2; ++part) {
    const auto twice = [part](__m128i terms) {
      return part == 0 ? _mm_unpacklo_epi16(terms, terms) : _mm_unpackhi_epi16(terms, terms);
    };
    const __m128i y = part == 0 ? _mm_unpacklo_epi8(y8, zero) : _mm_unpackhi_epi8(y8, zero);
    const __m128i y42 = _mm_mullo_epi16(y, _mm_set1_epi16(42));
    channel[0][part] = _mm_add_epi16(_mm_add_epi16(y, twice(rOut)), _mm_srai_epi16(_mm_add_epi16(y42, twice(rIn)), 8));
    channel[1][part] = _mm_add_epi16(_mm_add_epi16(y, twice(gOut)), _mm_srai_epi16(_mm_add_epi16(y42, twice(gIn)), 8));
    channel[2][part] = _mm_add_epi16(_mm_add_epi16(y, twice(bOut)), _mm_srai_epi16(_mm_add_epi16(y42, twice(bIn)), 8));
  }
  const __m128i r = _mm_packus_epi16(channel[0][0], channel[0][1]);
  const __m128i g = _mm_packus_epi16(channel[1][0], channel[1][1]);
  const __m128i b = _mm_packus_epi16(channel[2][0], channel[2][1]);
  const __m128i opaque = _mm_set1_epi8(char(0xFF));
  const __m128i rgLow = _mm_unpacklo_epi8(r, g), rgHigh = _mm_unpackhi_epi8(r, g);
  const __m128i baLow = _mm_unpacklo_epi8(b, opaque), baHigh = _mm_unpackhi_epi8(b, opaque);
  __m128i* to = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(to + 0, _mm_unpacklo_epi16(rgLow, baLow));
  _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(rgLow, baLow));
  _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(rgHigh, baHigh));
  _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(rgHigh, baHigh));
}
#endif

}  // namespace

void OggPlayer::ConvertFrame(const th_ycbcr_buffer buffer, uint32_t width, uint32_t height, uint8_t* out) {
  const int32_t lumaStride = buffer[0].stride, chromaStride = buffer[1].stride;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* luma = buffer[0].data + ptrdiff_t(y) * lumaStride;
    const uint8_t* cb = buffer[1].data + ptrdiff_t(y / 2) * chromaStride;
    const uint8_t* cr = buffer[2].data + ptrdiff_t(y / 2) * chromaStride;
    uint8_t* row = out + size_t(y) * width * 4;
    uint32_t x = 0;
#if defined(__SSE2__)
    for (; x + 16 <= width; x += 16) ConvertSixteen(luma + x, cb + x / 2, cr + x / 2, row + 4 * x);
#endif
    for (; x < width; ++x) ConvertPixel(luma[x], cb[x / 2], cr[x / 2], row + 4 * x);
  }
}

void OggPlayer::ConvertPcm(float** pcm, uint32_t count, uint32_t channels, std::vector<int16_t>* queue) {
  const size_t start = queue->size();
  queue->resize(start + size_t(count) * channels);
  int16_t* out = queue->data() + start;
  for (uint32_t c = 0; c < channels; ++c) {
    const float* in = pcm[c];
    for (uint32_t i = 0; i < count; ++i) {
      // floor(x × 32767 + 0.5), clamped; the floor taken on the clamped value by truncation.
      float v = float(double(in[i]) * 32767.0 + 0.5);
      if (!(v >= -32768.0f)) v = v != v ? 0.0f : -32768.0f;  // NaN: damaged data
      if (v > 32767.0f) v = 32767.0f;
      int32_t sample = int32_t(v);
      if (float(sample) > v) --sample;
      out[size_t(i) * channels + c] = int16_t(sample);
    }
  }
}

}  // namespace Corvanta::Frontend
