// The output: the SDL audio device, or the tests' recording sink, and the mixer of every channel.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "ChannelInternal.h"

namespace Corvanta::Platform::Sound::Internal {
namespace {

constexpr uint32_t kWantedRate = 48000;
constexpr uint32_t kWantedChannels = 2;
constexpr uint16_t kDeviceBlockFrames = 512;
// Samples handed to a converter at a time: enough for a block, small enough to start quickly.
constexpr uint32_t kPutFrames = 1024;

SDL_AudioFormat FormatOf(SampleFormat format) {
  return format == SampleFormat::kUnsigned8 ? AUDIO_U8 : AUDIO_S16SYS;
}

uint32_t BytesPerSample(SampleFormat format) { return format == SampleFormat::kUnsigned8 ? 1 : 2; }

// The pushed commands, oldest first.
std::vector<Command*> TakeIncoming(Channel* channel) {
  std::vector<Command*> commands;
  for (Command* c = channel->incoming.exchange(nullptr, std::memory_order_acquire); c; c = c->next)
    commands.push_back(c);
  std::reverse(commands.begin(), commands.end());
  return commands;
}

void DropBuffer(Channel* channel, Command* command) {
  if (command->kind == Command::Kind::kBuffer) channel->pendingBuffers.fetch_sub(1, std::memory_order_acq_rel);
  delete command;
}

// Moves the pushed commands into the queue, running Quiet and Flush where they stand among them.
void ApplyIncoming(Channel* channel) {
  if (!channel->incoming.load(std::memory_order_acquire)) return;
  for (Command* command : TakeIncoming(channel)) {
    switch (command->kind) {
      case Command::Kind::kBuffer:
      case Command::Kind::kCallback:
        channel->queue.push_back(command);
        break;
      case Command::Kind::kQuiet:
        if (channel->current) DropBuffer(channel, channel->current);
        channel->current = nullptr;
        if (channel->stream) SDL_FreeAudioStream(channel->stream);
        channel->stream = nullptr;
        channel->sounding.store(false, std::memory_order_release);
        delete command;
        break;
      case Command::Kind::kFlush:
        for (Command* queued : channel->queue) DropBuffer(channel, queued);
        channel->queue.clear();
        delete command;
        break;
    }
  }
}

}  // namespace

void ReleaseChannelState(Channel* channel) {
  for (Command* command : TakeIncoming(channel)) DropBuffer(channel, command);
  for (Command* command : channel->queue) DropBuffer(channel, command);
  channel->queue.clear();
  if (channel->current) DropBuffer(channel, channel->current);
  channel->current = nullptr;
  if (channel->stream) SDL_FreeAudioStream(channel->stream);
  channel->stream = nullptr;
  channel->sounding.store(false, std::memory_order_release);
}

// Never destroyed: SDL's device thread mixes from it until the process ends, after the static
// objects have gone.
Output& Output::Get() {
  static Output* output = new Output;
  return *output;
}

bool Output::EnsureOpen() {
  std::lock_guard<std::mutex> hold(openLock_);
  if (tried_) return open_;
  tried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reason_ = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = int(kWantedRate);
  want.format = AUDIO_S16SYS;
  want.channels = uint8_t(kWantedChannels);
  want.samples = kDeviceBlockFrames;
  want.callback = DeviceCallback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    reason_ = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  rate_ = uint32_t(have.freq);
  channels_ = have.channels;
  // A reopen asks for the same format and leaves any conversion to SDL, so that what the
  // channels' converters were made for stays true.
  spec_ = want;
  spec_.freq = have.freq;
  spec_.channels = have.channels;
  spec_.samples = have.samples;
  open_ = true;
  running_.store(true);
  SDL_PauseAudioDevice(device_, 0);
  deviceRuns_.store(true);
  StartKeeper();
  return true;
}

const char* Output::Reason() {
  std::lock_guard<std::mutex> hold(openLock_);
  return open_ ? "" : reason_.c_str();
}

// Sequentially consistent, like the pushes of commands: a stop request that takes the added
// channels after clearing running_ sees every channel added before a command that found it set.
void Output::Add(Channel* channel) {
  Channel* head = added_.load(std::memory_order_relaxed);
  do {
    channel->nextAdded = head;
  } while (!added_.compare_exchange_weak(head, channel, std::memory_order_seq_cst, std::memory_order_relaxed));
}

void Output::TakeAdded() {
  std::vector<Channel*> added;
  for (Channel* c = added_.exchange(nullptr); c; c = c->nextAdded) added.push_back(c);
  active_.insert(active_.end(), added.rbegin(), added.rend());
}

void Output::Close(Channel* channel) {
  std::lock_guard<std::mutex> hold(mixLock);
  TakeAdded();
  active_.erase(std::remove(active_.begin(), active_.end(), channel), active_.end());
  ReleaseChannelState(channel);
}

void Output::Take(Channel* channel, uint8_t* into, uint32_t needBytes, uint32_t* filled) {
  int got = SDL_AudioStreamGet(channel->stream, into + *filled, int(needBytes - *filled));
  if (got <= 0) return;
  *filled += uint32_t(got);
  channel->streamOutBytes += uint32_t(got);
}

// Plays out what the converter holds back for resampling: silence goes in behind the last buffer
// until every frame the buffers make has come out (SDL's own flush loses the tail at some rates),
// then the converter is freed. True once it is.
bool Output::Drain(Channel* channel, uint8_t* into, uint32_t needBytes, uint32_t* filled) {
  static const int16_t kSilence16[256 * 8] = {};
  static const auto kSilence8 = [] {
    std::vector<uint8_t> silence(256 * 8, 128);
    return silence;
  }();
  const uint64_t frameBytes = uint64_t(channels_) * 2;
  const uint64_t owed = channel->streamInFrames * rate_ / channel->streamRate * frameBytes;
  for (int rounds = 0; channel->streamOutBytes < owed && *filled < needBytes && rounds < 64; ++rounds) {
    const uint64_t want = std::min<uint64_t>(owed - channel->streamOutBytes, needBytes - *filled);
    if (uint64_t(SDL_AudioStreamAvailable(channel->stream)) < want) {
      const void* silence = channel->streamSampleFormat == SampleFormat::kUnsigned8
                                ? static_cast<const void*>(kSilence8.data())
                                : static_cast<const void*>(kSilence16);
      if (SDL_AudioStreamPut(channel->stream, silence,
                             int(256 * channel->streamChannels * BytesPerSample(channel->streamSampleFormat))) != 0)
        break;
    }
    Take(channel, into, uint32_t(std::min<uint64_t>(needBytes, *filled + want)), filled);
  }
  if (channel->streamOutBytes < owed && *filled < needBytes) channel->streamOutBytes = owed;  // the converter failed
  if (channel->streamOutBytes < owed) return false;
  SDL_FreeAudioStream(channel->stream);
  channel->stream = nullptr;
  return true;
}

void Output::MixChannel(Channel* channel, uint32_t frames) {
  const uint32_t needBytes = frames * channels_ * 2;
  auto* into = reinterpret_cast<uint8_t*>(scratch_.data());
  uint32_t filled = 0;
  for (;;) {
    ApplyIncoming(channel);
    if (!channel->current) {
      if (channel->queue.empty()) {
        if (!channel->stream || Drain(channel, into, needBytes, &filled))
          channel->sounding.store(false, std::memory_order_release);
        break;
      }
      Command* command = channel->queue.front();
      channel->queue.pop_front();
      if (command->kind == Command::Kind::kCallback) {
        delete command;
        if (channel->callback) channel->callback(channel);
        continue;
      }
      const BufferHeader& header = command->header;
      const SDL_AudioFormat format = FormatOf(header.format);
      // A converter carries on from buffer to buffer of one format (loops and streams stay
      // seamless); a new format gets a new one once the old one has played out.
      if (channel->stream && (format != channel->streamFormat || header.channels != channel->streamChannels ||
                              header.rate != channel->streamRate)) {
        if (!Drain(channel, into, needBytes, &filled)) {
          channel->queue.push_front(command);
          break;
        }
      }
      if (!channel->stream) {
        channel->stream = SDL_NewAudioStream(format, uint8_t(header.channels), int(header.rate), AUDIO_S16SYS,
                                             uint8_t(channels_), int(rate_));
        if (!channel->stream) {
          DropBuffer(channel, command);
          continue;
        }
        channel->streamFormat = format;
        channel->streamSampleFormat = header.format;
        channel->streamChannels = header.channels;
        channel->streamRate = header.rate;
        channel->streamInFrames = 0;
        channel->streamOutBytes = 0;
      }
      channel->current = command;
      channel->currentFrame = 0;
      continue;
    }
    // Hand samples to the converter until it holds this block or the buffer has been handed over.
    const BufferHeader& header = channel->current->header;
    const uint32_t frameBytes = header.channels * BytesPerSample(header.format);
    const auto* samples = static_cast<const uint8_t*>(header.samples);
    bool failed = false;
    while (uint32_t(SDL_AudioStreamAvailable(channel->stream)) < needBytes - filled &&
           channel->currentFrame < header.frames) {
      const uint32_t count = std::min(kPutFrames, header.frames - channel->currentFrame);
      if (SDL_AudioStreamPut(channel->stream, samples + size_t(channel->currentFrame) * frameBytes,
                             int(count * frameBytes)) != 0) {
        failed = true;
        break;
      }
      channel->currentFrame += count;
      channel->streamInFrames += count;
    }
    channel->sounding.store(true, std::memory_order_release);
    if (failed || channel->currentFrame >= header.frames) {
      DropBuffer(channel, channel->current);
      channel->current = nullptr;
    }
    Take(channel, into, needBytes, &filled);
    if (filled >= needBytes) break;
  }

  // One load: the two gains were set together and are applied together.
  const uint32_t gains = channel->gains.load(std::memory_order_acquire);
  const uint32_t left = gains & 0xFFFF, right = gains >> 16;
  const uint32_t count = filled / 2;
  if (channels_ == 1) {
    const uint32_t gain = (left + right) / 2;
    for (uint32_t i = 0; i < count; ++i) sum_[i] += int32_t((int64_t(scratch_[i]) * gain) >> 8);
  } else {
    for (uint32_t i = 0; i < count; ++i)
      sum_[i] += int32_t((int64_t(scratch_[i]) * ((i % channels_) % 2 ? right : left)) >> 8);
  }
}

void Output::Mix(int16_t* out, uint32_t frames) {
  TakeAdded();
  const size_t samples = size_t(frames) * channels_;
  sum_.assign(samples, 0);
  scratch_.resize(samples);
  for (Channel* channel : active_) MixChannel(channel, frames);
  for (size_t i = 0; i < samples; ++i) out[i] = int16_t(std::clamp(sum_[i], -32768, 32767));
  NoteIdle(frames);
}

namespace {

bool IsIdle(const Channel* channel) {
  return !channel->incoming.load() && channel->queue.empty() && !channel->current && !channel->stream;
}

}  // namespace

void Output::NoteIdle(uint32_t frames) {
  if (!running_.load(std::memory_order_relaxed)) return;  // asked already
  if (!std::all_of(active_.begin(), active_.end(), IsIdle)) {
    idleFrames_ = 0;
    return;
  }
  idleFrames_ += frames;
  if (uint64_t(idleFrames_) * 1000 < uint64_t(idleHoldMs_.load(std::memory_order_relaxed)) * rate_) return;
  idleFrames_ = 0;
  // Cleared first, then every channel looked at once more: a command pushed meanwhile is either
  // seen here or its Wake sees the flag cleared and starts the output again.
  running_.store(false);
  TakeAdded();
  if (!std::all_of(active_.begin(), active_.end(), IsIdle)) {
    running_.store(true);
    return;
  }
  Signal();
}

void Output::Wake() {
  if (!running_.load() && !running_.exchange(true)) Signal();
}

void Output::Signal() {
  signals_.fetch_add(1);
  signals_.notify_one();
}

bool Output::Runs() const { return sink_ ? running_.load() : deviceRuns_.load() || standIn_.load(); }

void SDLCALL Output::DeviceCallback(void* userdata, Uint8* stream, int length) {
  auto* output = static_cast<Output*>(userdata);
  // Never wait: a close holds the lock for a moment, and that block is silence.
  if (!output->mixLock.try_lock()) {
    std::memset(stream, 0, size_t(length));
    return;
  }
  output->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(length) / (output->channels_ * 2));
  output->mixLock.unlock();
}

bool Output::UseSink(uint32_t rate, uint32_t channels) {
  std::lock_guard<std::mutex> hold(openLock_);
  if (tried_) return sink_;
  tried_ = open_ = sink_ = true;
  rate_ = rate;
  channels_ = channels;
  running_.store(true);
  return true;
}

// A stopped sink renders silence without mixing, as a closed device mixes nothing.
void Output::Render(uint32_t frames, std::vector<int16_t>* into) {
  std::lock_guard<std::mutex> hold(mixLock);
  const size_t at = into->size();
  into->resize(at + size_t(frames) * channels_);
  if (running_.load()) Mix(into->data() + at, frames);
}

void Output::Shut() {
  std::lock_guard<std::mutex> open(openLock_);
  StopKeeper();
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);  // returns once the device's thread has stopped
    device_ = 0;
  }
  if (open_ && !sink_) SDL_QuitSubSystem(SDL_INIT_AUDIO);  // also when the keeper had closed the device
  std::lock_guard<std::mutex> mix(mixLock);
  TakeAdded();
  for (Channel* channel : active_) {
    ReleaseChannelState(channel);
    delete channel;
  }
  active_.clear();
  tried_ = open_ = sink_ = false;
  reason_.clear();
  rate_ = channels_ = 0;
  running_.store(false);
  deviceRuns_.store(false);
  idleHoldMs_.store(kIdleHoldMs);
  refuseReopens_.store(false);
  idleFrames_ = 0;
}

}  // namespace Corvanta::Platform::Sound::Internal
