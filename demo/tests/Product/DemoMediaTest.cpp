// The demo's media as the installer takes them: the interface sounds and the music decode as the
// extraction serves them (WAV), each audible, of its length and ending in silence; the movie
// opens with its picture and its sound track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Frontend/Media/OggPlayer.h"
#include "Corvanta/Installer/Foundation/Ogg.h"
#include "Corvanta/Test/TempDir.h"
#include "DemoMedia.h"

namespace {

using DemoTools::Product::Entry;

// Builds the value from the highest byte down, so the bytes 22 56 00 00 (hex) give 0x5622 = 22050.
// A two-byte read is not sign-extended: it yields 0 to 65535, and a caller that wants a signed
// sample must cast to int16_t.
int32_t Le(const uint8_t* at, int bytes) {
  int32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

// A failed Add is recorded but does not stop the test, because a fatal assertion cannot be used in
// a function that returns a value; the callers' own lookups stop it when an entry is missing.
std::map<std::string, Entry> MadeMedia() {
  std::vector<Entry> entries;
  std::string error;
  EXPECT_TRUE(DemoTools::Media::Add(&entries, &error)) << error;
  std::map<std::string, Entry> byName;
  // The map's pair builds its key before its value, so the name is copied before the entry is
  // moved from. If a name occurs twice, the first entry stays.
  for (Entry& entry : entries) byName.emplace(entry.name, std::move(entry));
  return byName;
}

TEST(DemoMedia, TheInterfaceSoundsAndTheMusicDecodeAudibleOfTheirLengthAndEndQuietly) {
  struct Row {
    const char* name;
    int channels;
    double minSeconds, maxSeconds;
  } const rows[] = {
      {"Audio\\Hover.ogg", 1, 0.03, 0.2},         {"Audio\\PageLink.ogg", 1, 0.05, 0.3},
      {"Audio\\BeginInstall.ogg", 1, 0.2, 1.0},   {"Audio\\ExternalLink.ogg", 1, 0.05, 0.3},
      {"Audio\\Eula.ogg", 1, 0.05, 0.3},          {"Audio\\InstallFailed.ogg", 1, 0.3, 1.0},
      {"Audio\\DiscSwap.ogg", 1, 0.3, 1.0},       {"Audio\\Music.oga", 2, 7.9, 8.1},
  };
  const std::map<std::string, Entry> media = MadeMedia();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto found = media.find(std::string("InstallCD\\ALL\\") + row.name);
    ASSERT_NE(found, media.end());
    Corvanta::Util::ByteBuffer wav;
    ASSERT_TRUE(Corvanta::Installer::ConvertOggToWav(found->second.data.data(), uint32_t(found->second.data.size()),
                                                      &wav));
    // The fixed offsets below are valid only with a 44-byte header whose data chunk starts at byte
    // 36.
    ASSERT_GE(wav.size, 44u);
    const uint8_t* bytes = wav.data();
    ASSERT_EQ(std::memcmp(bytes + 36, "data", 4), 0);
    EXPECT_EQ(Le(bytes + 22, 2), row.channels);
    EXPECT_EQ(Le(bytes + 34, 2), 16);
    const int32_t rate = Le(bytes + 24, 4);
    // Taking the smaller of the declared length and the bytes present keeps the loops inside the
    // buffer. The count covers all channels together: two seconds of stereo at 22,050 Hz is 88,200
    // samples.
    const size_t samples = std::min<size_t>(size_t(Le(bytes + 40, 4)), wav.size - 44) / 2;
    const double seconds = double(samples) / row.channels / rate;
    EXPECT_GE(seconds, row.minSeconds);
    EXPECT_LE(seconds, row.maxSeconds);
    int32_t peak = 0;
    // The int16_t cast restores the sign (65535 becomes -1); widening again lets -32768 have a
    // positive magnitude.
    for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(int32_t(int16_t(Le(bytes + 44 + 2 * i, 2)))));
    EXPECT_GT(peak, 3000);   // audible
    EXPECT_LT(peak, 32000);  // not clipped
    // The last millisecond is near silence: a loop or a sound's end makes no click.
    const size_t tail = size_t(rate / 1000) * row.channels;
    int32_t last = 0;
    for (size_t i = samples - tail; i < samples; ++i)
      last = std::max(last, std::abs(int32_t(int16_t(Le(bytes + 44 + 2 * i, 2)))));
    // The limit scales with the sound's loudness: a peak of 8000 allows less than 1000 here.
    EXPECT_LT(last, peak / 8);
  }
}

TEST(DemoMedia, TheMovieHasItsPictureAndItsSoundTrack) {
  // Must be set before the player is created, so that SDL needs no sound device.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::map<std::string, Entry> media = MadeMedia();
  const auto found = media.find(std::string("InstallCD\\ALL\\") + DemoTools::Media::kMovie);
  ASSERT_NE(found, media.end());
  Corvanta::Test::TempDir temp;
  const std::string path = temp.Join("Intro.ogv");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(std::fwrite(found->second.data.data(), 1, found->second.data.size(), file), found->second.data.size());
  // Closing flushes the buffered bytes, so the player finds the whole movie at the path.
  std::fclose(file);
  std::unique_ptr<Corvanta::Frontend::OggPlayer> player = Corvanta::Frontend::OggPlayer::Create(path.c_str());
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->HasVideo());
  EXPECT_TRUE(player->HasAudio());
  EXPECT_EQ(player->GetSize().x, 320);
  EXPECT_EQ(player->GetSize().y, 240);
  // Integer division: 15 frames a second give 66 ms.
  EXPECT_EQ(player->FrameDurationMs(), 1000u / 15);
  // The sound track lasts as long as the picture: four seconds of 22,050 Hz mono.
  const uint32_t second = player->Rate() * player->Channels() * 2;
  std::vector<uint8_t> out(second);
  uint32_t total = 0;
  // Starts at a full second to enter the loop and ends on the first shorter fill. After exactly
  // four seconds of 44,100 bytes, a fifth pass gets nothing and leaves the total at 176,400.
  for (uint32_t real = second; real >= second;) {
    real = player->FillAudio(second, total);
    player->TakePcm(out.data(), second);
    total += std::min(real, second);
  }
  EXPECT_EQ(total, 4 * second);
  player->Stop();
}

}  // namespace
