// The player's conversions: colour (video-range BT.601, 4:2:0) and samples.
#include <gtest/gtest.h>

#include <cmath>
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
}

}  // namespace
}  // namespace Corvanta::Frontend
