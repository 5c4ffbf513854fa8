// The sound system on the recording sink: plays, gains, fades, stops, muting and shutdown.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "Corvanta/Frontend/Media/OggPlayer.h"
#include "Corvanta/Platform/Sound/Test/SoundTesting.h"
#include "Sound/SoundChannels.h"
#include "Sound/SoundInstance.h"
#include "Sound/SoundInternal.h"
#include "Support/SoundSystemFixture.h"

namespace Corvanta::Frontend::SoundTest {
namespace {

namespace Sink = Platform::Sound::Testing;

uint32_t Instances(Internal::SoundInstanceData::Kind kind) {
  Internal::SoundState& state = Internal::TheSoundState();
  std::lock_guard<std::mutex> hold(state.lock);
  uint32_t count = 0;
  for (auto* instance : state.instances) count += instance && instance->kind == kind;
  return count;
}

Internal::SoundInstanceData* InstanceOf(Internal::SoundInstanceData::Kind kind) {
  Internal::SoundState& state = Internal::TheSoundState();
  std::lock_guard<std::mutex> hold(state.lock);
  for (auto* instance : state.instances)
    if (instance && instance->kind == kind) return instance;
  return nullptr;
}

// Waits up to ms of real time until the instance's play thread has ended (the tests give it 20 s:
// a sanitizer build on a busy machine is slow).
bool EndsWithin(Internal::SoundInstanceData* instance, int ms) {
  for (int i = 0; i < ms && instance->active.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return !instance->active.load();
}

int ThreadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

// A joined thread leaves /proc a moment after its join returns: count once the list holds still.
int SettledThreadCount() {
  int count = ThreadCount();
  for (int steady = 0, i = 0; steady < 10 && i < 400; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int now = ThreadCount();
    steady = now == count ? steady + 1 : 0;
    count = now;
  }
  return count;
}

void PlayOnce(const std::string& path, int32_t volume) {
  SoundPlayFile(path.c_str(), false, false, 0, 0, 0, 0, volume, volume, volume);
}

TEST_F(SoundSystem, PlaysByExtensionIgnoringCase) {
  const std::string oga = WriteOgg("music.OGA", 1.0);
  const std::string mp3 = WriteWav("click.mp3", 100);  // a WAV inside: only the name decides
  SoundPlayFile(mp3.c_str(), false, false, 0, 0, 0, 0, 100, 100, 100);
  Render(200);
  EXPECT_EQ(TakePeak(), 0);
  SoundPlayFile(oga.c_str(), false, false, 0, 0, 0, 0, 100, 100, 100);
  EXPECT_EQ(Instances(Internal::SoundInstanceData::kOgg), 1u);
  EXPECT_TRUE(RenderUntilAudible(2000));
}

// One-shot gains are the volume × 2.56; a threaded play stores its volumes one lower.
TEST_F(SoundSystem, GainsOfOneShotsAndThreadedPlays) {
  struct Case {
    const char* name;
    int32_t volume;
    bool threaded;
    int32_t peak;
  } cases[] = {
      {"one-shot 100", 100, false, kLevel},             // gain 256
      {"threaded 100", 100, true, kLevel * 253 / 256},  // stored 99: gain 253
      {"one-shot 50", 50, false, kLevel * 128 / 256},
      {"threaded 0", 0, true, 0},
  };
  int file = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteWav("gain" + std::to_string(file++) + ".wav", 200);
    SoundPlayFile(path.c_str(), false, false, 0, 0, c.threaded ? 1 : 0, 0, c.volume, c.volume, c.volume);
    // The threaded play queues its buffer on its thread.
    auto* instance = static_cast<Internal::WAVInstanceData*>(InstanceOf(Internal::SoundInstanceData::kWav));
    ASSERT_NE(instance, nullptr);
    for (int i = 0; i < 10000 && !Internal::SoundChannelBusy(instance->channel); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Render(100);
    EXPECT_NEAR(TakePeak(), c.peak, 1);
    SoundShutdown();
    (void)TakePeak();
  }
}

TEST_F(SoundSystem, SeventeenthFileDoesNothingWhateverHasFinished) {
  std::vector<std::string> paths;
  for (int i = 0; i < 17; ++i) paths.push_back(WriteWav("effect" + std::to_string(i) + ".wav", 20));
  for (int i = 0; i < 16; ++i) PlayOnce(paths[size_t(i)], 100);
  Render(100);
  EXPECT_GT(TakePeak(), 0);
  PlayOnce(paths[16], 100);
  Render(100);
  EXPECT_EQ(TakePeak(), 0);
  EXPECT_EQ(Instances(Internal::SoundInstanceData::kWav), 16u);
  PlayOnce(paths[0], 100);  // a file that has its instance plays again
  Render(100);
  EXPECT_GT(TakePeak(), 0);
}

TEST_F(SoundSystem, OneShotReplaysWaitTenPollsAndStayWithinTheChannels) {
  const std::string hover = WriteWav("Hover.wav", 500);
  const std::string link = WriteWav("PageLink.wav", 20);
  PlayOnce(hover, 35);
  // Still busy at ten polls 10 ms apart (the sink renders nothing meanwhile): dropped.
  const auto before = std::chrono::steady_clock::now();
  PlayOnce(hover, 35);
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(90));
  EXPECT_EQ(Internal::SoundOpenChannelCount(), 1u);
  // The channel the idle Hover instance keeps is never handed to another sound.
  PlayOnce(link, 40);
  EXPECT_EQ(Internal::SoundOpenChannelCount(), 2u);
  Render(600);
  (void)TakePeak();
  for (int i = 0; i < 1000; ++i) {
    PlayOnce(link, 40);
    Sink::RenderMs(30);
  }
  EXPECT_GT(TakePeak(), 0);
  EXPECT_LE(Internal::SoundOpenChannelCount(), 3u);
  EXPECT_EQ(Instances(Internal::SoundInstanceData::kWav), 2u);
}

TEST_F(SoundSystem, PlayWithoutAChannelLeavesItsInstanceUnstartedAndTheNextPlayTakesItsSlot) {
  const std::string path = WriteWav("Ambient.wav", 50);
  std::vector<Internal::SoundChannel*> taken;
  for (uint32_t i = 0; i < Internal::kMaxChannels; ++i) taken.push_back(Internal::SoundAcquireChannel(nullptr, nullptr));
  SoundPlayFile(path.c_str(), false, true, 0, 0, 0, 0, 100, 100, 100);
  Render(50);
  EXPECT_EQ(TakePeak(), 0);
  auto* unstarted = InstanceOf(Internal::SoundInstanceData::kWav);
  ASSERT_NE(unstarted, nullptr);
  EXPECT_FALSE(unstarted->started.load());
  for (Internal::SoundChannel* channel : taken) Internal::SoundReleaseChannel(channel);
  SoundPlayFile(path.c_str(), false, true, 0, 0, 0, 0, 100, 100, 100);
  EXPECT_TRUE(RenderUntilAudible(500));
  EXPECT_EQ(Instances(Internal::SoundInstanceData::kWav), 1u);
}

TEST_F(SoundSystem, WavFadesInHundredAndOneStepsAndALoopEndsAfterItsFadeOut) {
  RecordWaits();
  const std::string path = WriteWav("Loop.wav", 50);
  SoundPlayFile(path.c_str(), false, true, 0, 1000, 0, 500, 0, 100, 0);
  auto* instance = InstanceOf(Internal::SoundInstanceData::kWav);
  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(RenderUntilAudible(500));
  Render(300);  // six times the file: the loop goes on
  EXPECT_GT(TakePeak(), 0);
  const uint32_t channels = Internal::SoundOpenChannelCount();
  SoundPlayFile(path.c_str(), false, true, 0, 0, 0, 0, 100, 100, 100);  // looping already: nothing
  EXPECT_EQ(Internal::SoundOpenChannelCount(), channels);
  SoundStopFile(path.c_str());
  ASSERT_TRUE(EndsWithin(instance, 20000));
  Render(100);
  EXPECT_EQ(TakePeak(), 0);
  std::lock_guard<std::mutex> hold(TheRecorded().lock);
  const auto& waits = TheRecorded().waits;
  ASSERT_EQ(waits.size(), 202u);
  EXPECT_EQ(std::count(waits.begin(), waits.begin() + 101, 10), 101);  // 1000 / 100
  EXPECT_EQ(std::count(waits.begin() + 101, waits.end(), 5), 101);     // 500 / 100
  const auto& volumes = TheRecorded().volumes;
  ASSERT_GE(volumes.size(), 3u);
  EXPECT_EQ(volumes.front(), 0u);  // the start volume
  const auto top = std::max_element(volumes.begin(), volumes.end());
  EXPECT_EQ(*top, 99u);  // 100 stored as 99
  EXPECT_TRUE(std::is_sorted(volumes.begin(), top + 1));
  EXPECT_EQ(volumes.back(), 0u);
}

TEST_F(SoundSystem, OggFadesInTenMillisecondStepsAndAShortFadeSetsItsTarget) {
  const std::string path = WriteOgg("Music.ogg", 3.0);
  struct Case {
    const char* name;
    int32_t duration;
    std::vector<uint32_t> volumes;
    size_t waits;
  } cases[] = {
      {"100 ms", 100, {0, 4, 9, 14, 19, 24, 29, 34, 39, 44, 49}, 11},  // to 50, stored 49
      {"5 ms", 5, {49}, 0},
      {"none: the start volume", 0, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordWaits();
    SoundPlayFile(path.c_str(), false, false, 0, c.duration, 0, 0, 1, 50, 0);
    auto* instance = InstanceOf(Internal::SoundInstanceData::kOgg);
    ASSERT_NE(instance, nullptr);
    for (int i = 0; i < 20000 && instance->lastVolume != int32_t(c.volumes.back()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SoundStopFile(path.c_str());
    EXPECT_TRUE(EndsWithin(instance, 20000));
    Render(100);
    (void)TakePeak();
    Render(100);
    EXPECT_EQ(TakePeak(), 0);  // a stopped play's sound ends with its play thread
    {
      std::lock_guard<std::mutex> hold(TheRecorded().lock);
      EXPECT_EQ(TheRecorded().volumes, c.volumes);
      EXPECT_EQ(TheRecorded().waits.size(), c.waits);
    }
    SoundShutdown();
  }
}

TEST_F(SoundSystem, SecondPlayOfAPlayingOggEndsTheFirstWithoutItsFadeOut) {
  RecordWaits();
  const std::string path = WriteOgg("Theme.ogg", 3.0);
  SoundPlayFile(path.c_str(), false, false, 0, 0, 0, 1000, 80, 80, 0);
  auto* first = static_cast<Internal::OGGInstanceData*>(InstanceOf(Internal::SoundInstanceData::kOgg));
  ASSERT_NE(first, nullptr);
  OggPlayer* player = first->player.get();
  EXPECT_TRUE(RenderUntilAudible(2000));
  SoundPlayFile(path.c_str(), false, false, 0, 0, 0, 0, 60, 60, 60);
  EXPECT_EQ(Instances(Internal::SoundInstanceData::kOgg), 1u);
  {
    Internal::SoundState& state = Internal::TheSoundState();
    std::lock_guard<std::mutex> hold(state.lock);
    OggPlayer* cached = nullptr;
    EXPECT_TRUE(state.oggPlayers.Find(path.c_str(), &cached));
    EXPECT_EQ(cached, player);
  }
  EXPECT_TRUE(first->active.load());
  // Within 10 s: the sanitizer builds on a busy machine take far longer than the 20 ms it needs.
  for (int i = 0; i < 10000 && first->lastVolume != 59; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::lock_guard<std::mutex> hold(TheRecorded().lock);
  // The first play's fade-out from 79 never ran: no wait, straight to the second's volume.
  EXPECT_EQ(TheRecorded().waits.size(), 0u);
  EXPECT_EQ(TheRecorded().volumes, (std::vector<uint32_t>{79, 59}));
}

TEST_F(SoundSystem, PausesResumesAndTogglesWithTheMovies) {
  const std::string path = WriteWav("Long.wav", 2000);
  PlayOnce(path, 100);
  Render(50);
  EXPECT_GT(TakePeak(), 0);
  SoundPauseAll();
  SoundPauseAll();
  EXPECT_TRUE(SoundIsMuted());
  EXPECT_EQ(host_.pauses, 1);
  Render(50);
  EXPECT_EQ(TakePeak(), 0);
  SoundResumeAll(false);
  EXPECT_FALSE(SoundIsMuted());
  EXPECT_EQ(host_.resumes, 1);
  Render(50);
  EXPECT_NEAR(TakePeak(), kLevel, 1);

  SoundToggleMute();
  EXPECT_TRUE(SoundIsMuted());
  EXPECT_TRUE(host_.soundOff);
  SoundResumeAll(false);  // the user's choice holds
  EXPECT_TRUE(SoundIsMuted());
  Render(50);
  EXPECT_EQ(TakePeak(), 0);
  SoundToggleMute();
  EXPECT_FALSE(SoundIsMuted());
  EXPECT_FALSE(host_.soundOff);
  EXPECT_EQ(host_.pauses, 2);
  EXPECT_EQ(host_.resumes, 2);
  Render(50);
  EXPECT_NEAR(TakePeak(), kLevel, 1);
}

TEST_F(SoundSystem, ShutdownEndsEveryKindOfPlayAtOnceAndLeavesNoThread) {
  // A sanitizer's own thread starts with the process's first thread: it runs before the count.
  std::thread([] {}).join();
  const int threadsBefore = SettledThreadCount();
  const std::string waiting = WriteWav("Waiting.wav", 100);
  const std::string looping = WriteWav("Looping.wav", 100);
  const std::string fading = WriteOgg("Fading.ogg", 3.0);
  const std::string movie = WriteOgg("Movie.ogg", 3.0);
  SoundPlayFile(waiting.c_str(), false, false, 3600000, 0, 0, 0, 100, 100, 100);  // an hour's delay
  SoundPlayFile(looping.c_str(), false, true, 0, 0, 2147483647, 2147483647, 100, 100, 0);
  SoundPlayFile(fading.c_str(), false, false, 0, 3600000, 3600000, 3600000, 0, 100, 0);
  // A movie widget's player: its picture's, not the sound system's.
  std::unique_ptr<OggPlayer> moviePlayer = OggPlayer::Create(movie.c_str());
  (void)moviePlayer->Update();
  EXPECT_TRUE(RenderUntilAudible(2000));
  Render(100);
  EXPECT_GT(TakePeak(), 0);
  const auto before = std::chrono::steady_clock::now();
  SoundShutdown();
  // Not an hour's wait nor a fade's, and no loop's end (nothing renders meanwhile).
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(20));
  EXPECT_EQ(Internal::SoundOpenChannelCount(), 0u);
  EXPECT_EQ(SettledThreadCount(), threadsBefore);
  Render(100);
  EXPECT_EQ(TakePeak(), 0);
  (void)moviePlayer->Update();  // the stopped stream stays stopped
  EXPECT_EQ(Internal::SoundOpenChannelCount(), 0u);
  moviePlayer.reset();
}

TEST_F(SoundSystem, DiscSwapFromAWorkerWhileTheMainThreadPlaysStopsAndShutsDown) {
  const std::string discSwap = WriteWav("DiscSwap.wav", 20);
  const std::string click = WriteWav("Click.wav", 20);
  const std::string loop = WriteWav("Loop.wav", 20);
  std::atomic<bool> failed{false};
  std::thread install([&] {
    for (int i = 0; i < 50; ++i) {
      Installer::InstallerStatus status;
      SoundPlayNamed(status, discSwap.c_str(), false, 100);
      if (status.level >= Installer::InstallerStatus::kError) failed = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  for (int i = 0; i < 50; ++i) {
    PlayOnce(click, 40);
    SoundPlayFile(loop.c_str(), false, true, 0, 0, 0, 0, 50, 50, 50);
    Sink::RenderMs(10);
    SoundStopFile(loop.c_str());
    SoundStopFile(click.c_str());
    // A shutdown while the worker's replay polls its instance's channel without the lock.
    if (i % 10 == 9) SoundShutdown();
  }
  install.join();
  EXPECT_FALSE(failed.load());
  PlayOnce(click, 40);
  PlayOnce(discSwap, 100);
  EXPECT_EQ(Instances(Internal::SoundInstanceData::kWav), 2u);
  Render(50);
}

}  // namespace
}  // namespace Corvanta::Frontend::SoundTest
