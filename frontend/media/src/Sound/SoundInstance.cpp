/*
 * Gives Ogg and WAV plays their thread, their interruptible waits and their volume fades, and
 * picks the slots that hold their instances. A requester sets an atomic flag and then signals
 * stopEvent; the play thread, blocked in Wait or WaitPoll, wakes and finds the flag. A new play
 * goes through ResetRequests, JoinPlay and StartPlay in that order. Fade steps end in the virtual
 * SetVolume, which reports the value to the test hook and passes it on to the player or channel.
 */
#include "Sound/SoundInstance.h"

#include <algorithm>
#include <chrono>

#include "Sound/SoundChannels.h"
#include "Sound/SoundInternal.h"

namespace Corvanta::Frontend::Internal {
namespace {

std::atomic<SoundWaitHook> waitHook{nullptr};
std::atomic<SoundVolumeHook> volumeHook{nullptr};

void ReportVolume(int32_t kind, uint32_t volume) {
  // Loaded once, so a hook cleared by another thread cannot turn null between the test and the
  // call.
  if (SoundVolumeHook hook = volumeHook.load()) hook(kind, volume);
}

}  // namespace

SoundState& TheSoundState() {
  static SoundState* state = new SoundState;  // lives to the very end: sounds may play at exit
  return *state;
}

int32_t SoundChooseSlot(SoundState& state) {
  for (uint32_t i = 0; i < kSoundSlots; ++i) {
    SoundInstanceData*& slot = state.instances[i];
    if (slot && slot->started.load()) continue;
    delete slot;  // never started: it has no thread, no channel and no cached player
    slot = nullptr;
    return int32_t(i);
  }
  return -1;
}

// 100 is stored as 99 and 1 as 0; zero and negative values stay as they are.
int32_t SoundStoredVolume(int32_t volume) { return volume > 0 ? volume - 1 : volume; }

void SoundSendWavVolume(SoundChannel* channel, uint32_t left, uint32_t right) {
  const bool muted = soundMuted.load();
  SoundSetChannelVolume(channel, muted ? 0 : SoundGain(left), muted ? 0 : SoundGain(right));
}

void SoundInstanceData::RequestStop() {
  // The flag goes first, so that a waiter woken by the signal finds it set.
  stopRequested.store(true);
  stopEvent.Signal();
}

void SoundInstanceData::RequestAbort() {
  abortRequested.store(true);
  stopEvent.Signal();
}

void SoundInstanceData::ResetRequests() {
  stopRequested.store(false);
  abortRequested.store(false);
  // Uses up a signal left from the previous play, which could cut short a WaitPoll of the new one.
  while (stopEvent.WaitMs(0)) {
  }
}

bool SoundInstanceData::StartPlay(Thread::Entry entry) {
  std::lock_guard<std::mutex> hold(joinLock_);
  // The previous thread must have been joined by now, because its handle is overwritten here.
  if (Thread::Create(entry, reinterpret_cast<uintptr_t>(this), &thread_, "Sound play", 0, 0)) return true;
  thread_ = nullptr;
  active.store(false);
  return false;
}

void SoundInstanceData::JoinPlay() {
  // Held while joining: a second joiner waits until the thread has really ended.
  std::lock_guard<std::mutex> hold(joinLock_);
  if (!thread_) return;
  (void)Thread::Join(thread_);
  (void)Thread::Release(thread_);
  thread_ = nullptr;
}

bool SoundInstanceData::Wait(int64_t ms, bool endPhase) {
  auto ended = [&] { return abortRequested.load() || (!endPhase && stopRequested.load()); };
  if (ended()) return true;
  if (ms <= 0) return false;
  if (SoundWaitHook hook = waitHook.load()) {
    hook(ms);
    return ended();
  }
  // A signal meant for the other phase wakes the wait too: it goes on until the deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    // Truncated to whole milliseconds, so the wait below adds one: 4.6 ms left count as 4 and wait
    // up to 5.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return ended();
    (void)stopEvent.WaitMs(uint32_t(std::min<int64_t>(left.count() + 1, 1 << 30)));
    if (ended()) return true;
  }
}

bool SoundInstanceData::WaitPoll(uint32_t ms) {
  if (stopRequested.load() || abortRequested.load()) return true;
  (void)stopEvent.WaitMs(ms);
  return stopRequested.load() || abortRequested.load();
}

void SoundInstanceData::Fade(int32_t a, int32_t b, int64_t ms, bool endPhase) {
  auto set = [&](int32_t value) {
    if (value == lastVolume) return;
    lastVolume = value;
    SetVolume(uint8_t(std::clamp(value, 0, 255)));
  };
  if (kind == kOgg) {
    const int64_t steps = ms / 10;
    if (steps == 0) {  // no whole step: the target at once
      set(b);
      return;
    }
    // From 0 to 100 over 500 ms this gives 50 steps of 2; the loop runs 51 times and i = 50 sets
    // 100.
    const float delta = float(b - a) / float(steps);
    set(a);
    if (delta == 0) return;
    auto* player = static_cast<OGGInstanceData*>(this)->player.get();
    for (int64_t i = 0; i <= steps && active.load(); ++i) {
      if (player) (void)player->Update();
      if (Wait(10, endPhase)) return;
      set(int32_t(float(i) * delta + float(a)));
    }
    return;
  }
  // From 100 to 0 over 1000 ms, delta is -1 with 101 waits of 10 ms. Below 100 ms each wait is 0,
  // so the steps run through at once.
  const double delta = (b - a) * 0.01;
  if (delta == 0) return;
  for (int i = 0; i <= 100 && active.load(); ++i) {
    if (Wait(ms / 100, endPhase)) return;
    set(int32_t(i * delta + a));
  }
}

OGGInstanceData::~OGGInstanceData() = default;

void OGGInstanceData::SetVolume(uint8_t value) {
  ReportVolume(kind, value);
  if (!player) return;
  player->SetVolume(value);
  if (soundMuted.load()) player->Mute();
}

WAVInstanceData::~WAVInstanceData() = default;

void WAVInstanceData::SetVolume(uint8_t value) {
  ReportVolume(kind, value);
  // Both sides keep the unmuted level, even while the channel is sent gain 0.
  left.store(value);
  right.store(value);
  SoundSendWavVolume(channel, value, value);
}

void SetSoundWaitHook(SoundWaitHook hook) { waitHook.store(hook); }
void SetSoundVolumeHook(SoundVolumeHook hook) { volumeHook.store(hook); }

}  // namespace Corvanta::Frontend::Internal
