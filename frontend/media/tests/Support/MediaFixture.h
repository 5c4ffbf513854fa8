// Ogg files made at test time: a Theora video whose frame k shows the grey level of FrameLuma(k),
// a Vorbis sine tone, or both, with an optional third stream that is neither; the Theora header
// can be patched before it is paged, as a damaged or hostile file would have it.
#pragma once
#include <cstdint>
#include <string>

namespace Corvanta::Frontend::MediaFixture {

struct MediaSpec {
  double seconds = 1.0;
  uint32_t width = 0;  // 0: no video (a multiple of 16 otherwise)
  uint32_t height = 0;
  uint32_t fpsNumerator = 25;
  uint32_t fpsDenominator = 1;
  uint32_t channels = 0;  // 0: no audio
  uint32_t rate = 44100;
  double toneHz = 441;
  bool extraStream = false;
  // Written into the identification header once encoded (0: as encoded).
  uint32_t patchFpsNumerator = 0;
  uint32_t patchFpsDenominator = 0;
  bool patchZeroDenominator = false;
  uint32_t patchFrameWidth = 0;
};

// The luma of frame k; the decoded picture's grey level tells the frame.
uint8_t FrameLuma(uint32_t frame);
// The frame whose luma comes nearest to a decoded grey level (R of an RGBA pixel).
uint32_t FrameOfGrey(uint8_t grey);

// Writes the file; fails the test (ADD_FAILURE) when an encoder refuses.
void WriteMedia(const std::string& path, const MediaSpec& spec);

}  // namespace Corvanta::Frontend::MediaFixture
