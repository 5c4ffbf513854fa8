// The blit's per-pixel arithmetic, shared by its row loops and the tests that hold the vector
// loop to the scalar one.
#pragma once
#include <cstdint>

namespace Corvanta::Platform::Draw::Internal {

// x / 255 rounded to the nearest, for x up to 255 * 255 + 127.
inline uint32_t Div255(uint32_t x) {
  x += 128;
  return (x + (x >> 8)) >> 8;
}

// One premultiplied R, G, B, A pixel scaled by the opacity, over one frame pixel 0xAARRGGBB.
// A channel above its alpha (which premultiplied data never has) saturates at 255.
inline uint32_t Over32(uint32_t frame, const uint8_t* in, uint32_t opacity) {
  uint32_t r = in[0], g = in[1], b = in[2], a = in[3];
  if (opacity != 255) {
    r = Div255(r * opacity);
    g = Div255(g * opacity);
    b = Div255(b * opacity);
    a = Div255(a * opacity);
  }
  const uint32_t keep = 255 - a;
  auto channel = [keep](uint32_t s, uint32_t d) {
    const uint32_t v = s + Div255(d * keep);
    return v > 255 ? 255u : v;
  };
  return 0xFF000000u | channel(r, (frame >> 16) & 0xFF) << 16 | channel(g, (frame >> 8) & 0xFF) << 8 |
         channel(b, frame & 0xFF);
}

// The scalar row loop of 32-bit pictures.
void BlitRow32Scalar(uint32_t* out, const uint8_t* in, int32_t count, uint8_t opacity);

}  // namespace Corvanta::Platform::Draw::Internal
