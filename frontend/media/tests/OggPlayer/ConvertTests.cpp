// The player's conversions: colour (video-range BT.601, 4:2:0) and samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Corvanta/Frontend/Media/OggPlayer.h"

namespace Corvanta::Frontend {
namespace {

TEST(OggPlayerConvert, FrameUsesTheIntegerTableAndClamps) {
  struct Case {
    const char* name;
    uint8_t y, cb, cr;
    uint8_t r, g, b;
  } cases[] = {
      {"black", 16, 128, 128, 0, 0, 0},
      {"white", 235, 128, 128, 255, 255, 255},
      {"above white clamps", 255, 128, 128, 255, 255, 255},
      {"blue clamps at 256", 16, 255, 128, 0, 0, 255},
      {"red below zero clamps", 16, 128, 0, 0, 104, 0},
      {"mid grey", 126, 128, 128, 128, 128, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 4 × 2 frame in planes whose strides are wider than the picture.
    std::vector<uint8_t> luma(2 * 7, 99), cb(1 * 5, 99), cr(1 * 5, 99);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) luma[size_t(y * 7 + x)] = c.y;
    cb[0] = cb[1] = c.cb;
    cr[0] = cr[1] = c.cr;
    th_ycbcr_buffer buffer;
    buffer[0] = {4, 2, 7, luma.data()};
    buffer[1] = {2, 1, 5, cb.data()};
    buffer[2] = {2, 1, 5, cr.data()};
    std::vector<uint8_t> out(4 * 2 * 4, 7);
    OggPlayer::ConvertFrame(buffer, 4, 2, out.data());
    for (size_t pixel = 0; pixel < 8; ++pixel) {
      SCOPED_TRACE(pixel);
      EXPECT_EQ(out[4 * pixel + 0], c.r);
      EXPECT_EQ(out[4 * pixel + 1], c.g);
      EXPECT_EQ(out[4 * pixel + 2], c.b);
      EXPECT_EQ(out[4 * pixel + 3], 255);
    }
  }
}

// Wide rows go sixteen pixels at a time in 16-bit arithmetic: every Y, Cb and Cr together must
// give the table's value, and so must a row's tail. A chroma sample serves a 2 x 2 block, whose
// four lumas are 4k to 4k + 3 in frame k; Cb follows x and Cr the row pair.
TEST(OggPlayerConvert, EveryColourOfAWideFrameMatchesTheTable) {
  constexpr uint32_t kWidth = 2 * 256 + 14, kHeight = 2 * 256;  // the last 14 pixels are a tail
  constexpr int32_t kLumaStride = kWidth + 9, kChromaStride = kWidth / 2 + 5;
  std::vector<uint8_t> luma(size_t(kLumaStride) * kHeight), cb(size_t(kChromaStride) * kHeight / 2), cr(cb.size());
  for (uint32_t row = 0; row < kHeight / 2; ++row)
    for (uint32_t x = 0; x < kWidth / 2; ++x) {
      cb[row * kChromaStride + x] = uint8_t(x);
      cr[row * kChromaStride + x] = uint8_t(row);
    }
  th_ycbcr_buffer buffer;
  buffer[0] = {int(kWidth), int(kHeight), kLumaStride, luma.data()};
  buffer[1] = {int(kWidth / 2), int(kHeight / 2), kChromaStride, cb.data()};
  buffer[2] = {int(kWidth / 2), int(kHeight / 2), kChromaStride, cr.data()};
  std::vector<uint8_t> out(size_t(kWidth) * kHeight * 4);
  const auto clamp = [](int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  for (uint32_t frame = 0; frame < 64; ++frame) {
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) luma[y * kLumaStride + x] = uint8_t(4 * frame + (y % 2) * 2 + x % 2);
    OggPlayer::ConvertFrame(buffer, kWidth, kHeight, out.data());
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const int32_t l = 298 * luma[y * kLumaStride + x];
        const int32_t u = cb[(y / 2) * kChromaStride + x / 2] - 128, v = cr[(y / 2) * kChromaStride + x / 2] - 128;
        const uint8_t* pixel = &out[(size_t(y) * kWidth + x) * 4];
        const uint8_t expected[4] = {uint8_t(clamp((l + 409 * v - 4640) >> 8)),
                                     uint8_t(clamp((l - 100 * u - 208 * v - 4640) >> 8)),
                                     uint8_t(clamp((l + 516 * u - 4640) >> 8)), 255};
        if (std::memcmp(pixel, expected, 4) != 0)
          FAIL() << "Y " << l / 298 << " Cb " << u + 128 << " Cr " << v + 128 << " at " << x << "," << y;
      }
  }
}

TEST(OggPlayerConvert, ChromaServesTwoByTwoBlocks) {
  std::vector<uint8_t> luma(4 * 2, 16), cb = {128, 255}, cr = {128, 128};
  th_ycbcr_buffer buffer;
  buffer[0] = {4, 2, 4, luma.data()};
  buffer[1] = {2, 1, 2, cb.data()};
  buffer[2] = {2, 1, 2, cr.data()};
  std::vector<uint8_t> out(4 * 2 * 4);
  OggPlayer::ConvertFrame(buffer, 4, 2, out.data());
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out[size_t((y * 4 + x) * 4 + 2)], x < 2 ? 0 : 255) << x << "," << y;
}

TEST(OggPlayerConvert, PcmRoundsClampsAndInterleaves) {
  std::vector<float> left = {1.0f, -1.0f, 1.5f, -1.5f, 0.6f / 32767, -0.6f / 32767, 0.25f};
  std::vector<float> right = {0, 0, 0, 0, 0, 0, -0.25f};
  float* pcm[2] = {left.data(), right.data()};
  std::vector<int16_t> queue = {42};
  OggPlayer::ConvertPcm(pcm, uint32_t(left.size()), 2, &queue);
  const std::vector<int16_t> want = {42, 32767, 0, -32767, 0, 32767, 0, -32768, 0, 1, 0, -1, 0, 8192, -8192};
  EXPECT_EQ(queue, want);

  // Damaged data: not a number is silence, the infinities clamp.
  std::vector<float> damaged = {std::nanf(""), INFINITY, -INFINITY};
  float* mono[1] = {damaged.data()};
  queue.clear();
  OggPlayer::ConvertPcm(mono, 3, 1, &queue);
  EXPECT_EQ(queue, (std::vector<int16_t>{0, 32767, -32768}));
}

}  // namespace
}  // namespace Corvanta::Frontend
