#include "Sound/WavRecord.h"

#include <cstring>

namespace Corvanta::Frontend::Internal {
namespace {

constexpr uint16_t kFormatPcm = 1;

uint16_t Le16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
uint32_t Le32(const uint8_t* at) { return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24; }

// One walk of the chunks from offset 12; padded: each odd-sized chunk is followed by the pad
// byte RIFF requires.
std::unique_ptr<WavRecord> Walk(const uint8_t* data, size_t size, bool padded) {
  auto record = std::make_unique<WavRecord>();
  bool haveFormat = false;
  size_t at = 12;
  while (size - at >= 8) {
    const uint8_t* chunk = data + at;
    const uint32_t chunkSize = Le32(chunk + 4);
    if (chunkSize > size - at - 8) return nullptr;
    if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
      if (chunkSize < 16) return nullptr;
      record->formatTag = Le16(chunk + 8);
      record->channels = Le16(chunk + 10);
      record->samplesPerSecond = Le32(chunk + 12);
      record->averageBytesPerSecond = Le32(chunk + 16);
      record->blockAlign = Le16(chunk + 20);
      record->bitsPerSample = Le16(chunk + 22);
      haveFormat = true;
    } else if (haveFormat && std::memcmp(chunk, "data", 4) == 0) {
      // Only what the channels play as it is: anything else would come out as noise at full
      // volume (and 0 channels or bits would divide by zero below).
      if (record->formatTag != kFormatPcm || (record->bitsPerSample != 8 && record->bitsPerSample != 16) ||
          record->channels < 1 || record->channels > 8 || record->samplesPerSecond < 8000 ||
          record->samplesPerSecond > 192000)
        return nullptr;
      record->header.samples = chunk + 8;
      record->header.channels = record->channels;
      record->header.rate = record->samplesPerSecond;
      const uint32_t bytesPerSample = record->bitsPerSample / 8;
      record->header.frames = chunkSize / record->channels / bytesPerSample;
      record->header.format = bytesPerSample == 2 ? Platform::Sound::SampleFormat::kSigned16
                                                  : Platform::Sound::SampleFormat::kUnsigned8;
      return record;
    }
    const size_t next = size_t(chunkSize) + 8 + (padded ? chunkSize & 1 : 0);
    if (next > size - at) break;  // a pad byte missing at the very end
    at += next;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<WavRecord> ParseWav(const uint8_t* data, size_t size) {
  if (!data || size < 20 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return nullptr;
  // Files written without pad bytes are common enough to deserve a second walk.
  std::unique_ptr<WavRecord> record = Walk(data, size, true);
  if (!record) record = Walk(data, size, false);
  return record;
}

}  // namespace Corvanta::Frontend::Internal
