/*
 * Builds small Ogg files whose content can be recognised after decoding. WriteMedia turns a spec
 * into encoder settings and callbacks, encodes in memory and then writes the file. FrameLuma picks
 * each picture's brightness and FrameOfGrey inverts it, so the two have to change together.
 */
#include "Support/MediaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Corvanta/Frontend/Media/Test/OggMovieWriter.h"
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"

namespace Corvanta::Frontend::MediaFixture {
namespace {

void PutBe32(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

}  // namespace

// Steps by 4 from 16 and repeats after 54 frames: frame 53 gives 228 and frame 54 gives 16 again.
uint8_t FrameLuma(uint32_t frame) { return uint8_t(16 + (frame * 4) % 216); }

// Converts each candidate's luma to grey as a decoder would: frame 0 gives 0, frame 1 gives (298 *
// 20 - 4640) >> 8 = 5. A tie goes to the lower frame, and later frames are reported modulo 54.
uint32_t FrameOfGrey(uint8_t grey) {
  uint32_t best = 0;
  int bestDistance = 1 << 30;
  for (uint32_t frame = 0; frame < 54; ++frame) {
    const int expected = std::clamp((298 * FrameLuma(frame) - 4640) >> 8, 0, 255);
    const int distance = std::abs(expected - int(grey));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = frame;
    }
  }
  return best;
}

void WriteMedia(const std::string& path, const MediaSpec& spec) {
  Test::OggMovie movie;
  movie.seconds = spec.seconds;
  movie.width = spec.width;
  movie.height = spec.height;
  movie.fpsNumerator = spec.fpsNumerator;
  movie.fpsDenominator = spec.fpsDenominator;
  movie.picture = [&spec](uint32_t frame, uint8_t* luma, uint8_t*, uint8_t*) {
    std::fill(luma, luma + size_t(spec.width) * spec.height, FrameLuma(frame));
  };
  movie.patchVideoHeader = [&spec](std::vector<uint8_t>& bytes) {
    // The width is stored big-endian in units of 16 pixels, so a smaller remainder is lost.
    if (spec.patchFrameWidth) {
      bytes[10] = uint8_t((spec.patchFrameWidth / 16) >> 8);
      bytes[11] = uint8_t(spec.patchFrameWidth / 16);
    }
    if (spec.patchFpsNumerator) PutBe32(&bytes[22], spec.patchFpsNumerator);
    // Zero normally means "as encoded", so writing a real zero needs its own flag.
    if (spec.patchFpsDenominator || spec.patchZeroDenominator) PutBe32(&bytes[26], spec.patchFpsDenominator);
  };
  movie.channels = spec.channels;
  movie.rate = spec.rate;
  movie.sample = [&spec](uint32_t frame, int) { return Installer::Test::Sine(spec.rate, spec.toneHz, 0.5, frame); };
  movie.unknownStream = spec.extraStream;

  std::vector<uint8_t> bytes;
  std::string error;
  // A failed assertion returns from this function only; the caller goes on without a file.
  ASSERT_TRUE(Test::EncodeOggMovie(movie, &bytes, &error)) << error;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
}

}  // namespace Corvanta::Frontend::MediaFixture
