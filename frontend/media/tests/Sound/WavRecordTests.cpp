// The WAV parser: the chunk walk (with and without pad bytes) and the formats the channels play.
#include <gtest/gtest.h>

#include <string>

#include "Sound/WavRecord.h"

namespace Corvanta::Frontend::Internal {
namespace {

// Emits the low byte first: Le(49, 4) gives 0x31 followed by three zero bytes. Bytes above the
// requested count are dropped, and bytes must not exceed 4, the width of value.
std::string Le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(char(value >> (8 * i)));
  return out;
}

// The size field counts the payload alone, never the pad byte: "abc" stores 3 and takes 12 bytes
// with its pad, 11 without. The id must hold at least four characters, because exactly four are
// read from it.
std::string Chunk(const char* id, const std::string& payload, bool pad = true) {
  std::string out = std::string(id, 4) + Le(uint32_t(payload.size()), 4) + payload;
  if (pad && payload.size() % 2) out.push_back('\0');
  return out;
}

// The byte rate and block size are derived with integer division, so a 4-bit mono format gets a
// block size of 0.
std::string Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
  std::string payload = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * channels * bits / 8, 4) +
                        Le(channels * bits / 8, 2) + Le(bits, 2);
  // The full payload is 16 bytes: a size of 14 cuts off the bit depth, the last field, and 18
  // appends two zero bytes.
  payload.resize(size, '\0');
  return Chunk("fmt ", payload);
}

// The 4 added to the size is the "WAVE" tag, which the RIFF size covers along with the chunks.
std::string Riff(const std::string& chunks) { return "RIFF" + Le(uint32_t(chunks.size() + 4), 4) + "WAVE" + chunks; }

TEST(SoundWavRecord, ParsesPlayablePcmAndRefusesTheRest) {
  // 48 bytes divide evenly by the frame sizes 1, 2 and 4, giving 48, 24 and 12 frames. Being even,
  // they need no pad byte, so in the accepted cases, where data comes last, the samples end the
  // file; the pointer check below depends on that.
  const std::string samples(48, '\x40');
  struct Case {
    const char* name;
    // The case with too much data builds its chunk by hand, claiming 49 bytes over 48, because
    // Chunk can only write a true size.
    std::string bytes;
    uint32_t frames;  // 0: refused
    uint32_t channels;
    Platform::Sound::SampleFormat format;
  } cases[] = {
      {"8-bit mono", Riff(Format(1, 1, 22050, 8) + Chunk("data", samples)), 48, 1,
       Platform::Sound::SampleFormat::kUnsigned8},
      {"8-bit stereo", Riff(Format(1, 2, 22050, 8) + Chunk("data", samples)), 24, 2,
       Platform::Sound::SampleFormat::kUnsigned8},
      {"16-bit mono", Riff(Format(1, 1, 44100, 16) + Chunk("data", samples)), 24, 1,
       Platform::Sound::SampleFormat::kSigned16},
      {"16-bit stereo", Riff(Format(1, 2, 44100, 16) + Chunk("data", samples)), 12, 2,
       Platform::Sound::SampleFormat::kSigned16},
      {"longer fmt chunk", Riff(Format(1, 2, 44100, 16, 18) + Chunk("data", samples)), 12, 2,
       Platform::Sound::SampleFormat::kSigned16},
      {"odd chunk with its pad byte", Riff(Format(1, 1, 8000, 8) + Chunk("LIST", "abc") + Chunk("data", samples)), 48,
       1, Platform::Sound::SampleFormat::kUnsigned8},
      {"odd chunk without a pad byte",
       Riff(Format(1, 1, 8000, 8) + Chunk("LIST", "abc", false) + Chunk("data", samples)), 48, 1,
       Platform::Sound::SampleFormat::kUnsigned8},
      {"fmt shorter than 16", Riff(Format(1, 1, 8000, 8, 14) + Chunk("data", samples)), 0, 0, {}},
      {"no data", Riff(Format(1, 1, 8000, 8) + Chunk("LIST", "abcd")), 0, 0, {}},
      {"data before fmt", Riff(Chunk("data", samples) + Format(1, 1, 8000, 8)), 0, 0, {}},
      {"data larger than the file", Riff(Format(1, 1, 8000, 8) + "data" + Le(49, 4) + samples), 0, 0, {}},
      {"0 channels", Riff(Format(1, 0, 8000, 8) + Chunk("data", samples)), 0, 0, {}},
      {"4-bit samples", Riff(Format(1, 1, 8000, 4) + Chunk("data", samples)), 0, 0, {}},
      {"0-bit samples", Riff(Format(1, 1, 8000, 0) + Chunk("data", samples)), 0, 0, {}},
      {"float samples (tag 3)", Riff(Format(3, 1, 8000, 32) + Chunk("data", samples)), 0, 0, {}},
      {"compressed 16-bit (tag 2)", Riff(Format(2, 1, 8000, 16) + Chunk("data", samples)), 0, 0, {}},
      {"24-bit samples", Riff(Format(1, 1, 8000, 24) + Chunk("data", samples)), 0, 0, {}},
      {"not RIFF", "RIFX" + Riff(Format(1, 1, 8000, 8) + Chunk("data", samples)).substr(4), 0, 0, {}},
      {"too short", std::string("RIFF\0\0\0\0WAVE", 12), 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The record points into c.bytes, so those bytes have to outlive it; the cases array holds
    // them for the whole loop.
    std::unique_ptr<WavRecord> record = ParseWav(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size());
    // A refused file yields no record, so the header checks below must be skipped.
    if (!c.frames) {
      EXPECT_EQ(record, nullptr);
      continue;
    }
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->header.frames, c.frames);
    EXPECT_EQ(record->header.channels, c.channels);
    EXPECT_EQ(record->header.format, c.format);
    // This holds for the 18-byte fmt chunk too, whose two extra bytes are zero.
    EXPECT_EQ(record->extraSize, 0);
    // The samples are played in place from the file's bytes.
    EXPECT_EQ(static_cast<const char*>(record->header.samples), c.bytes.data() + c.bytes.size() - samples.size());
  }
}

}  // namespace
}  // namespace Corvanta::Frontend::Internal
