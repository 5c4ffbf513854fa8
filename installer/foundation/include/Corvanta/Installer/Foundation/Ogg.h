// Ogg Vorbis to WAV: a whole Ogg Vorbis stream in memory decoded into a RIFF/WAVE image of 16-bit
// signed little-endian PCM behind a 44-byte header.
//
// The call keeps all its state to itself and takes no lock, so any number may run at once.
#pragma once
#include <cstdint>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// Replaces what *out held by the WAV image of the stream. Sample rate and channel count (1 or 2)
// must stay the same through the stream. On failure an ERROR (action 108) whose message begins
// "Couldn't decompress Ogg data: " and names the failing step; *out is then left as it was.
InstallerStatus InstallerDecompressOgg(const uint8_t* data, uint32_t size, Util::ByteBuffer* out);
// The same conversion for callers that word their own error: true when *out holds the image.
[[nodiscard]] bool ConvertOggToWav(const uint8_t* data, uint32_t size, Util::ByteBuffer* out);

}  // namespace Corvanta::Installer
