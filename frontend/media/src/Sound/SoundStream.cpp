#include "Sound/SoundStream.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Corvanta/Frontend/Media/OggPlayer.h"
#include "Corvanta/Frontend/Media/Sound.h"
#include "Corvanta/Frontend/Media/Test/MediaTesting.h"
#include "Corvanta/Frontend/Resources/Clock.h"
#include "Sound/SoundChannels.h"

namespace Corvanta::Frontend {
namespace {

constexpr uint32_t kFeederWakeMs = 20;  // keeps the video of the player in step

// Every stream. The feeder threads never take its lock, so ending a stream under it cannot wait
// on a thread that waits on it.
struct Streams {
  std::mutex lock;
  std::vector<SoundStream*> list;
};

Streams& TheStreams() {
  static Streams* streams = new Streams;  // lives to the very end: players may outlive statics
  return *streams;
}

std::atomic<uint32_t> allUnderruns{0};

}  // namespace

uint32_t Testing::StreamUnderruns() { return allUnderruns.load(); }

std::vector<Testing::StreamState> Testing::Streams() {
  std::vector<StreamState> states;
  auto& streams = TheStreams();
  std::lock_guard<std::mutex> hold(streams.lock);
  for (const SoundStream* stream : streams.list) {
    const int32_t now = stream->state.load();
    states.push_back({stream->HasVideo(), now == SoundStream::kPlaying || now == SoundStream::kDraining,
                      stream->volume.load(), stream->bytesFed.load()});
  }
  return states;
}

SoundStream::SoundStream(OggPlayer* player)
    : player_(player),
      halfBytes_(player->Channels() * player->Rate() * 2),
      frameBytes_(player->Channels() * 2),
      buffer_(size_t(halfBytes_) * 2) {
  Streams& streams = TheStreams();
  std::lock_guard<std::mutex> hold(streams.lock);
  streams.list.push_back(this);
}

SoundStream::~SoundStream() {
  Streams& streams = TheStreams();
  std::lock_guard<std::mutex> hold(streams.lock);
  streams.list.erase(std::find(streams.list.begin(), streams.list.end(), this));
  End();
}

void SoundStream::End() {
  Stop();
  fillEvent_.Signal();
  endEvent_.Signal();
  if (thread_) {
    (void)Thread::Join(thread_);
    (void)Thread::Release(thread_);
    thread_ = nullptr;
  }
  ended_ = true;
  // Whatever ended the stream, nothing of its buffer may play once it is gone.
  Internal::SoundChannel* channel = channel_.exchange(nullptr);
  Internal::SoundStopChannel(channel);
  Internal::SoundReleaseChannel(channel);
}

void SoundStream::EndAll() {
  Streams& streams = TheStreams();
  std::lock_guard<std::mutex> hold(streams.lock);
  for (SoundStream* stream : streams.list) stream->End();
}

bool SoundStream::HasVideo() const { return player_->HasVideo(); }

void SoundStream::Start() {
  std::lock_guard<std::mutex> hold(TheStreams().lock);
  if (ended_) return;  // the sound system has shut down
  state.store(kPlaying);
  if (!Thread::Create(FeederThread, reinterpret_cast<uintptr_t>(this), &thread_, "Sound stream", 0, 0)) {
    thread_ = nullptr;
    state.store(kEnded);
  }
}

void SoundStream::Stop() {
  int32_t was = state.load();
  while ((was == kPlaying || was == kDraining) && !state.compare_exchange_weak(was, kStopped)) {
  }
  if (was != kPlaying && was != kDraining) return;
  Internal::SoundStopChannel(channel_.load());
  fillEvent_.Signal();
  endEvent_.Signal();
}

void SoundStream::SetVolume() {
  const uint32_t gain = Internal::SoundGain(volume.load());
  Internal::SoundSetChannelVolume(channel_.load(), gain, gain);
}

uintptr_t SoundStream::FeederThread(uintptr_t stream) {
  reinterpret_cast<SoundStream*>(stream)->Feed();
  return 0;
}

void SoundStream::QueueHalf() {
  const uint32_t offset = fillOffset_.load();
  const uint32_t half = offset ? 1 : 0;
  const uint32_t bytes = realBytes_[half].exchange(0);
  Platform::Sound::BufferHeader header;
  header.samples = buffer_.data() + offset;
  header.frames = bytes / frameBytes_;
  header.channels = player_->Channels();
  header.rate = player_->Rate();
  header.format = Platform::Sound::SampleFormat::kSigned16;
  (void)Internal::SoundQueueBuffer(channel_.load(), header, true);  // no device: the stream ends by its waits
  // A Stop between the look at the state and this queueing has quieted the channel already.
  if (state.load() == kStopped) Internal::SoundStopChannel(channel_.load());
  fillOffset_.store(offset ? 0 : halfBytes_);
  fillEvent_.Signal();
}

void SoundStream::ChannelCallback(void* owner) {
  auto* stream = static_cast<SoundStream*>(owner);
  const int32_t now = stream->state.load();
  const uint32_t half = stream->fillOffset_.load() ? 1 : 0;
  if ((now == kPlaying || now == kDraining) && stream->realBytes_[half].load() > 0) {
    stream->QueueHalf();
    return;
  }
  if (now == kPlaying) {
    // The feeder has not refilled this half yet: it queues it itself once it has (unless it
    // finished in between, which the second look catches).
    stream->underruns.fetch_add(1);
    allUnderruns.fetch_add(1);
    stream->starved_.store(true);
    if (stream->realBytes_[half].load() > 0 && stream->starved_.exchange(false)) stream->QueueHalf();
    return;
  }
  stream->endEvent_.Signal();
}

void SoundStream::Feed() {
  Internal::SoundChannel* channel = Internal::SoundAcquireChannel(this, ChannelCallback);
  channel_.store(channel);
  if (!channel) {
    int32_t playing = kPlaying;
    state.compare_exchange_strong(playing, kEnded);
    return;
  }
  if (state.load() == kStopped) return;
  // Both halves first; only the real samples are ever queued.
  uint32_t real = std::min(player_->FillAudio(halfBytes_ * 2, 0), halfBytes_ * 2);
  player_->TakePcm(buffer_.data(), halfBytes_ * 2);
  realBytes_[0].store(std::min(real, halfBytes_));
  realBytes_[1].store(real - std::min(real, halfBytes_));
  if (real < halfBytes_ * 2) {
    int32_t playing = kPlaying;
    state.compare_exchange_strong(playing, kDraining);
  }
  SetVolume();
  if (realBytes_[0].load() > 0) {
    QueueHalf();  // half 0; the callback behind it queues half 1
  } else {
    endEvent_.Signal();
  }
  player_->SetAudioClock(NowMs());
  uint32_t lastFilled = halfBytes_;  // half 1 holds its samples already
  while (state.load() == kPlaying) {
    if (!fillEvent_.WaitMs(kFeederWakeMs)) {
      player_->SyncVideoToClock();
      continue;
    }
    if (state.load() != kPlaying) break;
    const uint32_t offset = fillOffset_.load();
    if (offset == lastFilled) continue;
    const uint32_t got = std::min(player_->FillAudio(halfBytes_, bytesFed.load()), halfBytes_);
    bytesFed.fetch_add(got);
    player_->TakePcm(buffer_.data() + offset, halfBytes_);
    realBytes_[offset ? 1 : 0].store(got);
    lastFilled = offset;
    if (got < halfBytes_) {
      int32_t playing = kPlaying;
      state.compare_exchange_strong(playing, kDraining);
    }
    if (starved_.exchange(false)) {
      if (got > 0) {
        QueueHalf();
      } else {
        endEvent_.Signal();
      }
    }
  }
  // Drain: the callback finds nothing more to queue; then the channel plays out what it holds.
  while (state.load() != kStopped && !endEvent_.WaitMs(kFeederWakeMs)) player_->SyncVideoToClock();
  while (state.load() != kStopped && Internal::SoundChannelBusy(channel)) (void)endEvent_.WaitMs(10);
  int32_t draining = kDraining;
  if (!state.compare_exchange_strong(draining, kEnded)) {
    int32_t playing = kPlaying;
    state.compare_exchange_strong(playing, kEnded);
  }
}

}  // namespace Corvanta::Frontend
