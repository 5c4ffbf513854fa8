#include "DemoMedia.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Corvanta/Frontend/Media/Test/OggMovieWriter.h"
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"

namespace DemoTools::Media {
namespace {

namespace Test = Corvanta::Installer::Test;
using Product::Bytes;
using Product::Entry;
using Product::Storage;

constexpr uint32_t kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A few notes in a row, each with a quick rise and a fall, so that no sound starts or ends with
// a click.
struct Tone {
  const char* name;  // the member under the bootstrap folder
  double seconds;
  std::initializer_list<double> notes;  // Hz, equal parts of the length
  double amplitude;
};

// The interface sounds.
const Tone kTones[] = {
    {"Audio\\Hover.ogg", 0.06, {1568.0}, 0.25},
    {"Audio\\PageLink.ogg", 0.12, {880.0, 1174.66}, 0.35},
    {"Audio\\BeginInstall.ogg", 0.45, {523.25, 659.25, 783.99}, 0.4},
    {"Audio\\ExternalLink.ogg", 0.16, {987.77, 739.99}, 0.35},
    {"Audio\\Eula.ogg", 0.14, {659.25}, 0.35},
    {"Audio\\InstallFailed.ogg", 0.6, {392.0, 329.63, 261.63}, 0.4},
    {"Audio\\DiscSwap.ogg", 0.6, {783.99, 587.33, 783.99}, 0.45},
};

// 0 at both ends of a part of `frames`, 1 between, with ramps of `ramp` frames.
double Envelope(uint32_t at, uint32_t frames, uint32_t ramp) {
  const uint32_t fromEnd = frames - 1 - std::min(at, frames - 1);
  const double rise = std::min(1.0, double(at) / ramp), fall = std::min(1.0, double(fromEnd) / ramp);
  return std::min(rise, fall);
}

bool EncodeTone(const Tone& tone, Bytes* out, std::string* error) {
  const uint32_t frames = uint32_t(tone.seconds * kRate);
  const uint32_t part = frames / uint32_t(tone.notes.size()) + 1;
  const auto sample = [&](uint32_t frame, int) {
    const double hz = tone.notes.begin()[frame / part];
    const uint32_t at = frame % part;
    const double decay = std::exp(-3.0 * at / part);
    return float(tone.amplitude * decay * Envelope(at, part, kRate / 400) * std::sin(2 * kPi * hz * frame / kRate));
  };
  return Test::EncodeVorbis(kRate, 1, frames, 0.3f, 0x47524b33, sample, out, error);
}

// Eight seconds of four chords (C, A minor, F, G), the root and third on the left and the fifth
// and octave on the right; each chord swells in and out, so the end meets the start.
bool EncodeMusic(Bytes* out, std::string* error) {
  static const double kChords[4][4] = {
      {130.81, 164.81, 196.00, 261.63},
      {110.00, 130.81, 164.81, 220.00},
      {87.31, 110.00, 130.81, 174.61},
      {98.00, 123.47, 146.83, 196.00},
  };
  constexpr uint32_t kChordFrames = 2 * kRate;
  const auto sample = [&](uint32_t frame, int channel) {
    const double* chord = kChords[(frame / kChordFrames) % 4];
    const uint32_t at = frame % kChordFrames;
    const double swell = std::sin(kPi * (at + 0.5) / kChordFrames);
    double sum = 0;
    for (int voice = 0; voice < 2; ++voice)
      sum += std::sin(2 * kPi * chord[channel * 2 + voice] * frame / kRate);
    return float(0.22 * swell * sum);
  };
  return Test::EncodeVorbis(kRate, 2, 4 * kChordFrames, 0.3f, 0x47524b34, sample, out, error);
}

// Four seconds at 15 frames a second: a white bar sweeps across a blue field twice a second,
// and a tick sounds each time it starts again, so picture and sound show whether they keep step.
bool EncodeMovie(Bytes* out, std::string* error) {
  constexpr uint32_t kWidth = 320, kHeight = 240, kFps = 15;
  constexpr uint32_t kSweepFrames = kFps / 2;
  Corvanta::Frontend::Test::OggMovie movie;
  movie.seconds = 4.0;
  movie.width = kWidth;
  movie.height = kHeight;
  movie.fpsNumerator = kFps;
  movie.fpsDenominator = 1;
  movie.picture = [&](uint32_t frame, uint8_t* luma, uint8_t* cb, uint8_t* cr) {
    const uint32_t bar = (frame % kSweepFrames) * kWidth / kSweepFrames;
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x)
        luma[y * kWidth + x] = x >= bar && x < bar + 24 ? 235 : uint8_t(40 + y * 80 / kHeight);
    std::fill(cb, cb + kWidth * kHeight / 4, 170);
    std::fill(cr, cr + kWidth * kHeight / 4, 110);
  };
  movie.channels = 1;
  movie.rate = kRate;
  movie.audioQuality = 0.2f;
  movie.sample = [&](uint32_t frame, int) {
    constexpr uint32_t kTickFrames = kRate / 40;  // 25 ms
    const uint32_t at = frame % (kRate / 2);
    if (at >= kTickFrames) return 0.0f;
    return float(0.4 * Envelope(at, kTickFrames, kRate / 1000) * std::sin(2 * kPi * 1000.0 * frame / kRate));
  };
  return Corvanta::Frontend::Test::EncodeOggMovie(movie, out, error);
}

}  // namespace

bool Add(std::vector<Entry>* entries, std::string* error) {
  const std::string folder = "InstallCD\\ALL\\";
  for (const Tone& tone : kTones) {
    Entry entry{folder + tone.name, Storage::kStored, {}};
    if (!EncodeTone(tone, &entry.data, error)) return false;
    entries->push_back(std::move(entry));
  }
  Entry music{folder + kMusic, Storage::kStored, {}};
  if (!EncodeMusic(&music.data, error)) return false;
  entries->push_back(std::move(music));
  Entry movie{folder + kMovie, Storage::kStored, {}};
  if (!EncodeMovie(&movie.data, error)) return false;
  entries->push_back(std::move(movie));
  return true;
}

}  // namespace DemoTools::Media
