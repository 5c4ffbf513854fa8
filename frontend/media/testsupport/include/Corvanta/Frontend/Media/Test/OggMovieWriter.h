// Ogg movies made with libtheoraenc and libvorbisenc: a Theora video, a Vorbis sound track, or
// both in one file, the pages of the two interleaved by time as a player reads them. The media
// fixtures make their test files with it and the demo tool its movie; the same settings give the
// same bytes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Corvanta::Frontend::Test {

struct OggMovie {
  double seconds = 1.0;
  // Video; a width of 0 makes none. The sides are multiples of 16.
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t fpsNumerator = 25;
  uint32_t fpsDenominator = 1;
  int quality = 48;  // 0..63
  // Frame k's 4:2:0 planes: luma width x height, each chroma plane half of each side. Unset: grey.
  std::function<void(uint32_t frame, uint8_t* luma, uint8_t* cb, uint8_t* cr)> picture;
  // Edits the encoded identification header before it is paged (a damaged or hostile file).
  std::function<void(std::vector<uint8_t>& header)> patchVideoHeader;

  // Audio; 0 channels make none.
  uint32_t channels = 0;
  uint32_t rate = 44100;
  float audioQuality = 0.4f;
  std::function<float(uint32_t frame, int channel)> sample;  // unset: silence

  // A third stream that is neither Theora nor Vorbis, which players must pass over.
  bool unknownStream = false;
};

// The file's bytes; false, with the reason, when an encoder refuses the settings.
[[nodiscard]] bool EncodeOggMovie(const OggMovie& movie, std::vector<uint8_t>* out, std::string* error);

}  // namespace Corvanta::Frontend::Test
