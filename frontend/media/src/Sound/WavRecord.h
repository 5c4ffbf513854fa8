// The WAV files of the sound system: RIFF/WAVE with 8-bit or 16-bit PCM, parsed once per file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Corvanta/Platform/Sound/Channel.h"

namespace Corvanta::Frontend::Internal {

struct WavRecord {
  // What a channel plays; its samples point into the file's bytes, which must outlive the record.
  Platform::Sound::BufferHeader header;
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t averageBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t extraSize = 0;
};

// Null for bytes that are no WAV file the channels can play: not RIFF/WAVE, a "fmt " chunk shorter
// than 16 bytes, no "data" after it, a chunk larger than the bytes left, or samples that are not
// PCM (format tag 1) of 8 or 16 bits with 1 to 8 channels at 8 to 192 kHz.
[[nodiscard]] std::unique_ptr<WavRecord> ParseWav(const uint8_t* data, size_t size);

}  // namespace Corvanta::Frontend::Internal
