// The sound system's instances: one per sound file played, in sixteen slots. One mutex (SoundLock)
// guards the slots and both caches; the flags are atomic, so the channels' callbacks take no lock,
// and no lock is held while a play thread waits.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Media/OggPlayer.h"
#include "Corvanta/Lock.h"
#include "Corvanta/Thread.h"
#include "Sound/SoundCacheMap.h"
#include "Sound/WavRecord.h"

namespace Corvanta::Frontend::Internal {

struct SoundChannel;

class SoundInstanceData {
 public:
  enum Kind : int32_t { kOgg = 0, kWav = 1 };

  explicit SoundInstanceData(Kind kind) : kind(kind) {}
  virtual ~SoundInstanceData() = default;
  SoundInstanceData(const SoundInstanceData&) = delete;
  SoundInstanceData& operator=(const SoundInstanceData&) = delete;
  virtual void SetVolume(uint8_t volume) = 0;

  // Ends the running play: Stop lets it fade out, Abort ends every wait of it at once.
  void RequestStop();
  void RequestAbort();
  // Waits for the play thread of the last play to end and releases it. Not under SoundLock.
  void JoinPlay();
  // Starts the play thread; false (and active cleared) when no thread could be had.
  bool StartPlay(Thread::Entry entry);
  // Clears the stop requests of the play that begins.
  void ResetRequests();

  // A wait of the play: true when it was ended by a request (a stop ends only the waits before
  // the sound's end, endPhase false; an abort ends every wait).
  bool Wait(int64_t ms, bool endPhase);
  // A poll of the play (never the test hook): true when a stop or an abort ended it.
  bool WaitPoll(uint32_t ms);
  // Moves the volume from a to b over ms: Ogg in 10 ms steps, WAV in 101 steps of ms / 100.
  void Fade(int32_t a, int32_t b, int64_t ms, bool endPhase);

  std::atomic<bool> active{false};
  std::atomic<bool> started{false};
  std::atomic<bool> loop{false};
  int64_t fadeInDelay = 0;
  int64_t fadeOutDelay = 0;
  int64_t fadeInDuration = 0;
  int64_t fadeOutDuration = 0;
  int32_t startVolume = 0;
  int32_t volume = 0;
  int32_t endVolume = 0;
  const Kind kind;
  Lock::Event stopEvent;  // wakes the waits of the play thread
  std::atomic<bool> hasStopEvent{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> abortRequested{false};
  std::atomic<int32_t> lastVolume{-1};  // set by the play thread; read by tests

 private:
  Thread::Handle* thread_ = nullptr;  // under SoundLock; taken by JoinPlay
  std::mutex joinLock_;
};

class OGGInstanceData final : public SoundInstanceData {
 public:
  explicit OGGInstanceData(std::unique_ptr<OggPlayer> player) : SoundInstanceData(kOgg), player(std::move(player)) {}
  ~OGGInstanceData() override;
  void SetVolume(uint8_t volume) override;

  std::unique_ptr<OggPlayer> player;
  std::string path;  // under SoundLock
};

class WAVInstanceData final : public SoundInstanceData {
 public:
  explicit WAVInstanceData(WavRecord* record) : SoundInstanceData(kWav), record(record) {}
  ~WAVInstanceData() override;
  void SetVolume(uint8_t volume) override;

  WavRecord* record;  // owned by the WAV cache
  SoundChannel* channel = nullptr;  // the channel it was first given, kept until shutdown
  std::atomic<uint8_t> left{0};
  std::atomic<uint8_t> right{0};
};

constexpr uint32_t kSoundSlots = 16;

struct SoundState {
  std::mutex lock;
  std::array<SoundInstanceData*, kSoundSlots> instances{};
  SoundCacheMap<OggPlayer*> oggPlayers;
  SoundCacheMap<WavRecord*> wavRecords;  // null: the file cannot be played
  std::vector<std::unique_ptr<WavRecord>> wavStore;  // every record, kept to the end of the process
  bool closing = false;          // a shutdown runs: plays do nothing
  std::atomic<int32_t> plays{0};  // plays between their start and their return (any thread)
};
SoundState& TheSoundState();

// Counts a play from its start, under SoundState::lock, to its return, so that a shutdown waits
// for the plays that work on an instance without the lock (polls, joins) before it deletes them.
class SoundPlayScope {
 public:
  explicit SoundPlayScope(SoundState& state) : state_(state), open_(!state.closing) {
    if (open_) state_.plays.fetch_add(1);
  }
  ~SoundPlayScope() {
    if (open_) state_.plays.fetch_sub(1);
  }
  SoundPlayScope(const SoundPlayScope&) = delete;
  SoundPlayScope& operator=(const SoundPlayScope&) = delete;
  // False once a shutdown has begun; under SoundState::lock.
  bool Open() const { return open_ && !state_.closing; }

 private:
  SoundState& state_;
  const bool open_;
};

// The first empty slot, or one whose instance never started (that instance is deleted); -1 when
// all sixteen hold started instances. Under SoundState::lock.
int32_t SoundChooseSlot(SoundState& state);

// A threaded play stores its volumes one lower when they are positive.
int32_t SoundStoredVolume(int32_t volume);
// Sends a WAV channel's gains (0 while muted).
void SoundSendWavVolume(SoundChannel* channel, uint32_t left, uint32_t right);

void SoundPlayWav(const char* path, bool loop, int32_t fadeInDelay, int32_t fadeInDuration, int32_t fadeOutDelay,
                  int32_t fadeOutDuration, int32_t startVolume, int32_t volume, int32_t endVolume);
void SoundPlayOgg(const char* path, bool loop, int32_t fadeInDelay, int32_t fadeInDuration, int32_t fadeOutDelay,
                  int32_t fadeOutDuration, int32_t startVolume, int32_t volume, int32_t endVolume);
void SoundStopWav(const char* path);
void SoundStopOgg(const char* path);

// Test hooks. While set, the timed waits of delays and fade steps call the wait hook in place of
// waiting (the requests are still honoured), and every volume that an instance sets is reported.
using SoundWaitHook = void (*)(int64_t ms);
using SoundVolumeHook = void (*)(int32_t kind, uint32_t volume);
void SetSoundWaitHook(SoundWaitHook hook);
void SetSoundVolumeHook(SoundVolumeHook hook);

}  // namespace Corvanta::Frontend::Internal
