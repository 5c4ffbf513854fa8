// A still picture of real pixels for composition tests: one colour, or pixels the test sets.
#pragma once
#include <cstdint>
#include <vector>

#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Frontend::Test {

class PixelImage final : public Image {
 public:
  // 24 bits: R, G, B of rgb; 32 bits: rgb at the alpha, premultiplied.
  PixelImage(Vector2I size, uint32_t bits, uint32_t rgb, uint8_t alpha = 255) : size_(size), bits_(bits) {
    const size_t count = size_t(size.x) * size_t(size.y);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t c[3] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
      for (uint8_t v : c) pixels.push_back(bits == 32 ? uint8_t((v * alpha + 127) / 255) : v);
      if (bits == 32) pixels.push_back(alpha);
    }
  }
  Vector2I GetSize() override { return size_; }
  const uint8_t* GetPixels() override { return pixels.empty() ? nullptr : pixels.data(); }
  uint32_t GetBitsPerPixel() override { return bits_; }
  bool IsFinished() override { return true; }
  void Restart() override {}
  bool Update() override { return false; }
  void Stop() override {}
  bool TryAcquire() override { return true; }
  void Release() override {}

  std::vector<uint8_t> pixels;

 private:
  Vector2I size_;
  uint32_t bits_;
};

}  // namespace Corvanta::Frontend::Test
