/*
 * Encodes sine waves as Ogg Vorbis in memory, has InstallerDecompressOgg turn them into 16-bit PCM
 * WAV data, and checks the header, the length and the samples. Streams that are damaged, or that
 * change format halfway, must fail with a message naming the step and leave the caller's buffer as
 * it was. ConvertOggToWav gets some of the same streams and has to agree on success and failure.
 * The last test calls the memory read, seek and tell functions directly, without a decoder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/OggFixture.h"
#include "Ogg/OggInternal.h"

namespace Corvanta::Installer::Test {
namespace {

// Low byte first: the bytes 0x22 0x56 give 0x5622, which is 22050.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Samples start after the 44-byte header, two bytes each, with the channels of a frame side by
// side. Frame 3, channel 1 of a stereo file is at 44 + (3 * 2 + 1) * 2 = 58. The cast to int16_t
// restores the sign.
int16_t Sample(const Util::ByteBuffer& wav, size_t frame, uint32_t channels, uint32_t channel) {
  return int16_t(Le16(wav.bytes + 44 + (frame * channels + channel) * 2));
}

// Checks each field of the plain 44-byte header. The size comes first and is an ASSERT, so a
// buffer that is too short is not read any further; it leaves only this function, and the calling
// test goes on.
void ExpectHeader(const Util::ByteBuffer& wav, uint32_t pcmBytes, uint32_t rate, uint32_t channels) {
  ASSERT_EQ(wav.size, pcmBytes + 44u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wav.bytes), 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  EXPECT_EQ(ByteOrder::LoadLe32(wav.bytes + 4), pcmBytes + 36);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wav.bytes + 8), 8), "WAVEfmt ");
  EXPECT_EQ(ByteOrder::LoadLe32(wav.bytes + 16), 16u);
  EXPECT_EQ(Le16(wav.bytes + 20), 1u);  // PCM
  EXPECT_EQ(Le16(wav.bytes + 22), channels);
  EXPECT_EQ(ByteOrder::LoadLe32(wav.bytes + 24), rate);
  // Bytes per second: for 44100 Hz stereo, 2 * 2 * 44100 = 176400.
  EXPECT_EQ(ByteOrder::LoadLe32(wav.bytes + 28), channels * 2 * rate);
  EXPECT_EQ(Le16(wav.bytes + 32), channels * 2);
  EXPECT_EQ(Le16(wav.bytes + 34), 16u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(wav.bytes + 36), 4), "data");
  EXPECT_EQ(ByteOrder::LoadLe32(wav.bytes + 40), pcmBytes);
}

std::vector<uint8_t> Concatenated(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The stream without one of its audio pages: a gap the decoder reports.
std::vector<uint8_t> WithoutMiddlePage(const std::vector<uint8_t>& stream) {
  // Finds the pages by the "OggS" mark each one starts with. Adding 4 to the index, rather than
  // subtracting it from the size, keeps the loop correct for streams shorter than 4 bytes.
  std::vector<size_t> pages;
  for (size_t i = 0; i + 4 <= stream.size(); ++i)
    if (std::memcmp(&stream[i], "OggS", 4) == 0) pages.push_back(i);
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. With five pages
  // the middle one is index 2, well clear of the first, and has a page after it to mark where it
  // ends.
  EXPECT_GE(pages.size(), 5u);
  size_t middle = pages.size() / 2;
  std::vector<uint8_t> out(stream.begin(), stream.begin() + long(pages[middle]));
  out.insert(out.end(), stream.begin() + long(pages[middle + 1]), stream.end());
  return out;
}

TEST(OggDecompress, OneSecondOfSineBecomesPcmCloseToTheSine) {
  struct Case {
    const char* name;
    uint32_t rate;
    int channels;
  } cases[] = {{"mono 22050", 22050, 1}, {"stereo 44100", 44100, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As many frames as the rate, which makes exactly one second.
    std::vector<uint8_t> ogg = EncodeSine(c.rate, c.channels, c.rate);
    Util::ByteBuffer wav;
    InstallerStatus status = InstallerDecompressOgg(ogg.data(), uint32_t(ogg.size()), &wav);
    ASSERT_EQ(status.level, 0) << status.message;
    EXPECT_EQ(status.message, "");
    EXPECT_EQ(status.action.kind, 100);
    uint32_t channels = uint32_t(c.channels);
    ExpectHeader(wav, c.rate * channels * 2, c.rate, channels);
    // Summed over every sample of every channel, since each channel carries the same sine. The
    // limit of 328 below is 1% of 32767, rounded up.
    double squaredError = 0;
    for (uint32_t i = 0; i < c.rate; ++i)
      for (uint32_t ch = 0; ch < channels; ++ch) {
        double expected = Sine(c.rate, 440.0, 0.5, i) * 32767.0;
        double error = Sample(wav, i, channels, ch) - expected;
        squaredError += error * error;
      }
    // Vorbis is lossy: the decoded wave stays within 1% of full scale of the sine (RMS).
    EXPECT_LT(std::sqrt(squaredError / (c.rate * channels)), 328.0);
    // The simpler entry point must give the same bytes, not just a similar sound.
    Util::ByteBuffer converted;
    EXPECT_TRUE(ConvertOggToWav(ogg.data(), uint32_t(ogg.size()), &converted));
    ASSERT_EQ(converted.size, wav.size);
    EXPECT_EQ(std::memcmp(converted.bytes, wav.bytes, wav.size), 0);
  }
}

TEST(OggDecompress, AChainOfLinksOfOneFormatKeepsEveryLink) {
  std::vector<uint8_t> ogg =
      Concatenated(EncodeSine(22050, 1, 22050, 440.0, 0.5, 1), EncodeSine(22050, 1, 11025, 880.0, 0.5, 2));
  Util::ByteBuffer wav;
  InstallerStatus status = InstallerDecompressOgg(ogg.data(), uint32_t(ogg.size()), &wav);
  ASSERT_EQ(status.level, 0) << status.message;
  // Both links count: 33075 mono samples of two bytes make 66150 bytes.
  ExpectHeader(wav, (22050 + 11025) * 2, 22050, 1);
}

// Rate and channel count come from the stream's headers, so they are right even when there is not
// one sample to read.
TEST(OggDecompress, StreamWithoutSamplesGivesTheBareHeader) {
  std::vector<uint8_t> ogg = EncodeSine(32000, 2, 0);
  Util::ByteBuffer wav;
  InstallerStatus status = InstallerDecompressOgg(ogg.data(), uint32_t(ogg.size()), &wav);
  ASSERT_EQ(status.level, 0) << status.message;
  ExpectHeader(wav, 0, 32000, 2);
}

// In the expected messages, -132 is the Vorbis library's code for data that is not Vorbis, and -3
// is the one for a gap in the stream. The two chains with a changing rate expect the same text,
// 22050:44100, although one rises and the other falls.
TEST(OggDecompress, FailuresNameTheStepAndLeaveTheOutputAlone) {
  // The message is a localised format.
  InstallerLocalization.Set("ContactTechSupport", "Please contact technical support.");
  const std::string tail = ". Please contact technical support. (InstallerDecompressOgg)";
  std::vector<uint8_t> long44k = EncodeSine(44100, 1, 44100, 440.0, 0.5, 1);
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::string message;
  } cases[] = {
      {"not Ogg", std::vector<uint8_t>(5000, 0x41), "ov_open_callbacks=-132"},
      {"nothing", {}, "ov_open_callbacks=-132"},
      {"six channels", EncodeSine(44100, 6, 1000), "channels=6"},
      {"a page missing", WithoutMiddlePage(EncodeSine(44100, 1, 441000)), "ov_read=-3"},
      {"rate rises in a chain", Concatenated(EncodeSine(22050, 1, 22050, 440.0, 0.5, 2), long44k),
       "sample rate not constant, 22050:44100"},
      // The first read of a new link already gives that link's samples: a short link at a lower
      // rate at the end must not pass as the rate before it.
      {"short slower link at the end", Concatenated(long44k, EncodeSine(22050, 1, 100, 440.0, 0.5, 2)),
       "sample rate not constant, 22050:44100"},
      {"mono then stereo", Concatenated(long44k, EncodeSine(44100, 2, 44100, 440.0, 0.5, 2)),
       "channel count not constant, 1:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with known contents, so that both a changed size and a changed byte would show after
    // the failure.
    Util::ByteBuffer out(3);
    std::memcpy(out.bytes, "old", 3);
    InstallerStatus status = InstallerDecompressOgg(c.data.data(), uint32_t(c.data.size()), &out);
    EXPECT_EQ(status.level, 3);
    EXPECT_EQ(status.action.kind, 108);
    EXPECT_EQ(status.message, "Couldn't decompress Ogg data: " + c.message + tail);
    ASSERT_EQ(out.size, 3u);
    EXPECT_EQ(std::memcmp(out.bytes, "old", 3), 0);
    EXPECT_FALSE(ConvertOggToWav(c.data.data(), uint32_t(c.data.size()), &out));
  }
  InstallerLocalization.Clear();
}

// The source is the data, its size and the current position, used through functions shaped like
// fread, fseek and ftell.
TEST(OggMemorySource, SeeksStayWithinTheDataAndReadsGiveWholeItems) {
  const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  Ogg::OggMemorySource source{bytes, 10, 0};
  uint8_t buffer[16] = {};
  // The end itself is a valid position; reading there gives 0 items.
  EXPECT_EQ(Ogg::MemorySeek(&source, 0, SEEK_END), 0);
  EXPECT_EQ(Ogg::MemoryTell(&source), 10);
  EXPECT_EQ(Ogg::MemoryRead(buffer, 1, 4, &source), 0u);
  // One past the end and one before the start (10 - 11 = -1) are both refused, and a refused seek
  // leaves the position where it was.
  EXPECT_EQ(Ogg::MemorySeek(&source, 1, SEEK_END), -1);
  EXPECT_EQ(Ogg::MemorySeek(&source, -11, SEEK_END), -1);
  EXPECT_EQ(Ogg::MemoryTell(&source), 10);
  EXPECT_EQ(Ogg::MemorySeek(&source, 3, SEEK_SET), 0);
  EXPECT_EQ(Ogg::MemorySeek(&source, 2, SEEK_CUR), 0);
  EXPECT_EQ(Ogg::MemoryTell(&source), 5);
  // Five bytes left: two whole items of two bytes.
  EXPECT_EQ(Ogg::MemoryRead(buffer, 2, 8, &source), 2u);
  EXPECT_EQ(buffer[0], 5);
  EXPECT_EQ(buffer[3], 8);
  // Two items of two bytes move the position from 5 to 9. The single byte left over is not
  // consumed.
  EXPECT_EQ(Ogg::MemoryTell(&source), 9);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
