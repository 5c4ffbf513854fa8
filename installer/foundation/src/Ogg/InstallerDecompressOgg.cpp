// Ogg Vorbis to WAV through vorbisfile over the bytes in memory.
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Ogg/OggInternal.h"

namespace Corvanta::Installer {
namespace {

constexpr uint32_t kHeaderSize = 44;
constexpr int kReadSize = 8192;

// One decoder read: its bytes lie in the PCM buffer one after another.
struct DecodedChunk {
  uint32_t rate;
  uint32_t channels;
  uint32_t length;
};

InstallerStatus Failure(const char* step) {
  return InstallerStatus::MakeErrorWithAction(
      FormatLocalizedString("Couldn't decompress Ogg data: %s. {ContactTechSupport} (InstallerDecompressOgg)", step),
      InstallerStatus::Action{108, ""});
}

// Clears the decoder whichever way the conversion ends after a successful open (a failed open
// has cleared it already). It is never copied: the decoder's state points into itself.
struct OpenDecoder {
  OggVorbis_File file;
  bool open = false;
  OpenDecoder() = default;
  OpenDecoder(const OpenDecoder&) = delete;
  OpenDecoder& operator=(const OpenDecoder&) = delete;
  ~OpenDecoder() {
    if (open) ov_clear(&file);
  }
};

void Put32(uint8_t* at, uint32_t value) { ByteOrder::StoreLe32(at, value); }
void Put16(uint8_t* at, uint16_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

void WriteHeader(uint8_t* at, uint32_t pcmBytes, uint32_t rate, uint32_t channels) {
  std::memcpy(at, "RIFF", 4);
  Put32(at + 4, pcmBytes + 36);
  std::memcpy(at + 8, "WAVE", 4);
  std::memcpy(at + 12, "fmt ", 4);
  Put32(at + 16, 16);
  Put16(at + 20, 1);
  Put16(at + 22, uint16_t(channels));
  Put32(at + 24, rate);
  Put32(at + 28, channels * 2 * rate);
  Put16(at + 32, uint16_t(channels * 2));
  Put16(at + 34, 16);
  std::memcpy(at + 36, "data", 4);
  Put32(at + 40, pcmBytes);
}

}  // namespace

InstallerStatus InstallerDecompressOgg(const uint8_t* data, uint32_t size, Util::ByteBuffer* out) {
  char text[64];
  Ogg::OggMemorySource source{data, size, 0};
  OpenDecoder decoder;
  if (int code = ov_open_callbacks(&source, &decoder.file, nullptr, 0, Ogg::MemoryCallbacks()); code != 0) {
    snprintf(text, sizeof text, "ov_open_callbacks=%d", code);
    return Failure(text);
  }
  decoder.open = true;
  // vorbisfile leaves a chained stream it has opened positioned at its second link; without a
  // seek to the start the first link's samples would be lost.
  if (ov_seekable(&decoder.file) && ov_streams(&decoder.file) > 1) {
    if (int code = ov_pcm_seek(&decoder.file, 0); code != 0) {
      snprintf(text, sizeof text, "ov_pcm_seek=%d", code);
      return Failure(text);
    }
  }

  uint32_t largestRate = 0, largestChannels = 0;
  uint64_t pcmBytes = 0;
  std::vector<DecodedChunk> chunks;
  std::vector<uint8_t> pcm;
  char buffer[kReadSize];
  // Each read is told apart by the link (chained section) it came from: a read that crosses into
  // the next link already gives that link's samples.
  auto sectionInfo = [&](int link, vorbis_info** info) -> InstallerStatus {
    *info = ov_info(&decoder.file, link);
    if (!*info) return Failure("ov_info=NULL");
    if ((*info)->channels != 1 && (*info)->channels != 2) {
      snprintf(text, sizeof text, "channels=%d", (*info)->channels);
      return Failure(text);
    }
    if (uint32_t((*info)->rate) > largestRate) largestRate = uint32_t((*info)->rate);
    if (uint32_t((*info)->channels) > largestChannels) largestChannels = uint32_t((*info)->channels);
    return InstallerStatus();
  };
  for (;;) {
    vorbis_info* info = nullptr;
    if (InstallerStatus status = sectionInfo(-1, &info); status.level >= 3) return status;
    int link = -1;
    long count = ov_read(&decoder.file, buffer, kReadSize, 0, 2, 1, &link);
    if (count < 0) {
      snprintf(text, sizeof text, "ov_read=%ld", count);
      return Failure(text);
    }
    if (count == 0) break;
    if (InstallerStatus status = sectionInfo(link, &info); status.level >= 3) return status;
    chunks.push_back({uint32_t(info->rate), uint32_t(info->channels), uint32_t(count)});
    pcm.insert(pcm.end(), buffer, buffer + count);
    pcmBytes += uint64_t(count);
  }

  // Every check comes before the output is touched, so a failure leaves it as it was.
  for (const DecodedChunk& chunk : chunks) {
    if (chunk.rate != largestRate) {
      snprintf(text, sizeof text, "sample rate not constant, %d:%d", int(chunk.rate), int(largestRate));
      return Failure(text);
    }
    if (chunk.channels != largestChannels) {
      snprintf(text, sizeof text, "channel count not constant, %d:%d", int(chunk.channels), int(largestChannels));
      return Failure(text);
    }
  }
  // The RIFF size field holds the PCM byte count + 36 in 32 bits.
  if (pcmBytes > 0xFFFFFFFFull - 36) return Failure("too long for a WAV image");
  if (!out->Resize(size_t(pcmBytes) + kHeaderSize)) return Failure("out of memory");
  WriteHeader(out->bytes, uint32_t(pcmBytes), largestRate, largestChannels);
  if (pcmBytes) std::memcpy(out->bytes + kHeaderSize, pcm.data(), pcm.size());
  return InstallerStatus();
}

}  // namespace Corvanta::Installer
