// Ogg Vorbis streams made at test time with libvorbisenc: the encoder that the media fixtures and
// the demo's sounds, music and movie sound track are made with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Corvanta::Installer::Test {

// The sample of a sine wave of `frequency` Hz and `amplitude` (of full scale 1.0) at frame i.
float Sine(uint32_t rate, double frequency, double amplitude, uint32_t i);

// An Ogg Vorbis stream of `frames` sample frames, sample(frame, channel) each, encoded at the
// quality (variable bit rate, -0.1 to 1.0) under the stream's serial number; the same samples give
// the same bytes. False, with the reason, when the encoder refuses the settings.
[[nodiscard]] bool EncodeVorbis(uint32_t rate, int channels, uint32_t frames, float quality, int serial,
                                const std::function<float(uint32_t frame, int channel)>& sample,
                                std::vector<uint8_t>* out, std::string* error);

// One Ogg page of an encoded stream, as the encoder hands it on. A file that carries several
// streams puts every stream's first page (a header alone) first, then the other headers, then the
// data pages in the order of the time at which their last sample ends.
struct OggPage {
  const uint8_t* bytes;
  size_t size;
  bool first;   // the stream's first page
  bool header;  // one of its header pages
  double seconds;
};
using OggPageSink = std::function<void(const OggPage& page)>;

// EncodeVorbis with every page handed to the sink instead of appended.
[[nodiscard]] bool EncodeVorbisPages(uint32_t rate, int channels, uint32_t frames, float quality, int serial,
                                     const std::function<float(uint32_t frame, int channel)>& sample,
                                     const OggPageSink& sink, std::string* error);

// An Ogg Vorbis stream of `frames` sample frames of that sine on every channel. Concatenating two
// streams (of different serial numbers) gives a chained stream.
std::vector<uint8_t> EncodeSine(uint32_t rate, int channels, uint32_t frames, double frequency = 440.0,
                                double amplitude = 0.5, int serial = 1);

}  // namespace Corvanta::Installer::Test
