// OggPlayer: reading, header phase, decoding, timing and control (OggPlayer.h).
#include "Corvanta/Frontend/Media/OggPlayer.h"

#include <algorithm>
#include <cstring>

#include "Corvanta/Frontend/Media/Sound.h"
#include "Corvanta/Frontend/Resources/Clock.h"
#include "Sound/SoundStream.h"

namespace Corvanta::Frontend {
namespace {

// Plays an Ogg file's Vorbis audio and Theora video, either of which may be missing. Open reads
// the headers, sizes the buffers and decodes the first picture; from then on packets are pulled on
// demand through ReadStreamPacket, which reads the file for both streams. With audio, the sound
// stream's feeder thread asks for samples and takes the video along; without it, Update paces the
// video by the clock. Pictures are converted into back_ and swapped into front_ by Update. A
// restart is Close, Open on the rewound file, then Update.
constexpr size_t kReadChunkBytes = 256 * 1024;
constexpr uint32_t kMinRate = 8000, kMaxRate = 192000, kMaxChannels = 8;
// Below one frame a second the frame duration is unbounded; above 1000 it is 0 ms, and the timing
// loops would never end.
constexpr uint32_t kMinFramesPerSecond = 1, kMaxFramesPerSecond = 1000;

}  // namespace

// The result is non-null even when the file cannot be opened; such a player reports IsFinished at
// once.
std::unique_ptr<OggPlayer> OggPlayer::Create(const char* path) {
  std::unique_ptr<OggPlayer> player(new OggPlayer);
  if (!path || !player->Open(path)) {
    player->Close(false);  // keeps the file: a restart tries again
    player->finished_ = true;
  }
  return player;
}

OggPlayer::~OggPlayer() { Close(true); }

// False at the end of the file and on a read error alike. The page points into sync_'s buffer, so
// it must be used up before the next call.
bool OggPlayer::ReadPage(ogg_page* page) {
  while (ogg_sync_pageout(&sync_, page) != 1) {
    char* into = ogg_sync_buffer(&sync_, long(kReadChunkBytes));
    if (!into) return false;
    const size_t got = std::fread(into, 1, kReadChunkBytes, file_);
    if (got == 0) return false;
    ogg_sync_wrote(&sync_, long(got));
  }
  return true;
}

// Takes queued packets first and reads the file when the stream has run dry. Pages met on the way
// are queued for the other stream too, so audio and video decoding must share one lock.
bool OggPlayer::ReadStreamPacket(StreamRecord* record, ogg_packet* packet) {
  for (;;) {
    const int got = ogg_stream_packetout(&record->state, packet);
    if (got == 1) return true;
    if (got < 0) continue;  // a gap in the data: the next packet follows
    ogg_page page;
    if (!ReadPage(&page)) return false;
    // Only the streams played take pages; the others would only pile them up.
    const int32_t serial = ogg_page_serialno(&page);
    if (hasAudio_ && vorbis_ && vorbis_->serial == serial) (void)ogg_stream_pagein(&vorbis_->state, &page);
    if (hasVideo_ && theora_ && theora_->serial == serial) (void)ogg_stream_pagein(&theora_->state, &page);
  }
}

// A null path rewinds the file already open. After a failure some library state may be set up, so
// both callers follow it with Close(false).
bool OggPlayer::Open(const char* path) {
  if (path) {
    file_ = std::fopen(path, "rb");
  } else if (file_) {
    std::rewind(file_);
  }
  if (!file_) return false;
  ogg_sync_init(&sync_);
  th_comment_init(&theoraComment_);
  th_info_init(&theoraInfo_);
  vorbis_info_init(&vorbisInfo_);
  vorbis_comment_init(&vorbisComment_);
  syncInit_ = true;
  int theoraHeaders = 0, vorbisHeaders = 0;
  bool done = false;
  ogg_page page;
  while (!done && ReadPage(&page)) {
    const int32_t serial = ogg_page_serialno(&page);
    if (ogg_page_bos(&page) && !records_.count(serial)) {
      auto record = std::make_unique<StreamRecord>();
      record->serial = serial;
      ogg_stream_init(&record->state, serial);
      records_[serial] = std::move(record);
    }
    auto found = records_.find(serial);
    if (found == records_.end()) continue;
    StreamRecord* record = found->second.get();
    if (ogg_stream_pagein(&record->state, &page) != 0) continue;
    ogg_packet packet;
    while (!done && ogg_stream_packetpeek(&record->state, &packet) == 1) {
      bool result = false;
      bool askVorbis = record->kind == StreamRecord::kUnknown || record->kind == StreamRecord::kVorbis;
      if (record->kind == StreamRecord::kUnknown || record->kind == StreamRecord::kTheora) {
        const int got = th_decode_headerin(&theoraInfo_, &theoraComment_, &theoraSetup_, &packet);
        if (got > 0) {
          record->kind = StreamRecord::kTheora;
          record->headersSeen = true;
          theora_ = record;
          ++theoraHeaders;
          askVorbis = false;
        } else if (got == 0) {
          result = true;  // the first video packet
          askVorbis = false;
        } else if (got != TH_ENOTFORMAT) {
          // A damaged Theora header: the video is refused, and the other streams still play.
          record->kind = StreamRecord::kRefused;
          if (theora_ == record) theora_ = nullptr;
          theoraHeaders = 0;
          askVorbis = false;
        }
      }
      if (askVorbis) {
        const int got = vorbis_synthesis_headerin(&vorbisInfo_, &vorbisComment_, &packet);
        if (got == 0) {
          record->kind = StreamRecord::kVorbis;
          record->headersSeen = true;
          vorbis_ = record;
          ++vorbisHeaders;
        } else if (got == OV_ENOTVORBIS && record->kind == StreamRecord::kVorbis) {
          result = true;  // the first audio packet
        }
      }
      // The header phase ends at three headers of each kind or at the first data packet. The
      // packet that ended it stays queued: a data packet is then the first one decoded, while a
      // last header is rejected by its decoder and passed over.
      done = (vorbisHeaders == 3 && theoraHeaders == 3) || result;
      if (!done) (void)ogg_stream_packetout(&record->state, &packet);
    }
  }

  // The formats come from the file; the buffers follow them, within bounds.
  hasAudio_ = vorbis_ && vorbisHeaders == 3 && vorbisInfo_.channels >= 1 &&
              uint32_t(vorbisInfo_.channels) <= kMaxChannels && vorbisInfo_.rate >= long(kMinRate) &&
              vorbisInfo_.rate <= long(kMaxRate) && SoundIsAvailable();
  if (theora_ && theoraHeaders == 3 && theoraInfo_.fps_denominator != 0) {
    // Integer division: 30000/1001 becomes 29, which later gives 34 ms a frame. A rate of 1/2
    // becomes 0, and the video is refused.
    framesPerSecond_ = theoraInfo_.fps_numerator / theoraInfo_.fps_denominator;
    width_ = theoraInfo_.frame_width;
    height_ = theoraInfo_.frame_height;
    if (framesPerSecond_ >= kMinFramesPerSecond && framesPerSecond_ <= kMaxFramesPerSecond && width_ > 0 &&
        height_ > 0 && width_ <= kMaxFrameSide && height_ <= kMaxFrameSide)
      decoder_ = th_decode_alloc(&theoraInfo_, theoraSetup_);
  }
  hasVideo_ = decoder_ != nullptr;
  if (!hasVideo_) width_ = height_ = framesPerSecond_ = 0;
  if (!hasAudio_ && !hasVideo_) return false;
  if (hasAudio_) {
    if (vorbis_synthesis_init(&vorbisDsp_, &vorbisInfo_) != 0) return false;
    vorbisInit_ = true;
    if (vorbis_block_init(&vorbisDsp_, &vorbisBlock_) != 0) return false;
    channels_ = uint32_t(vorbisInfo_.channels);
    rate_ = uint32_t(vorbisInfo_.rate);
  }
  if (hasVideo_) {
    frameDurationMs_ = 1000 / framesPerSecond_;
    front_.assign(size_t(width_) * height_ * 4, 0);
    back_.assign(front_.size(), 0);
    for (size_t i = 3; i < front_.size(); i += 4) front_[i] = 255;
    th_ycbcr_buffer buffer;
    if (DecodeVideoFrame(buffer)) {
      ConvertFrame(buffer, width_, height_, front_.data());
    }
  }
  open_ = true;
  return true;
}

// Works after a partial Open and when called twice, since pointers and flags are cleared along
// with what they stand for.
void OggPlayer::Close(bool closeFile) {
  std::unique_ptr<SoundStream> stream;
  {
    std::lock_guard<std::mutex> hold(streamLock_);
    // Moved out under the lock but destroyed after it: Stop, Mute and Unmute find a live stream or
    // none, and do not wait for the join.
    stream = std::move(stream_);
  }
  stream.reset();  // joins its feeder thread, which uses everything below
  if (closeFile && file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (theoraSetup_) th_setup_free(theoraSetup_);
  theoraSetup_ = nullptr;
  if (decoder_) th_decode_free(decoder_);
  decoder_ = nullptr;
  if (vorbisInit_) {
    vorbis_block_clear(&vorbisBlock_);
    vorbis_dsp_clear(&vorbisDsp_);
  }
  vorbisInit_ = false;
  if (syncInit_) {
    vorbis_comment_clear(&vorbisComment_);
    vorbis_info_clear(&vorbisInfo_);
    th_comment_clear(&theoraComment_);
    th_info_clear(&theoraInfo_);
    ogg_sync_clear(&sync_);
  }
  syncInit_ = false;
  for (auto& [serial, record] : records_) ogg_stream_clear(&record->state);
  records_.clear();
  vorbis_ = theora_ = nullptr;
  front_.clear();
  back_.clear();
  backReady_ = false;
  open_ = false;
}

// Keeps the file, the volumes and loop. The clocks go back to 0, which Update and SyncVideoToClock
// take as not started.
void OggPlayer::Reset() {
  Close(false);
  finished_ = false;
  hasAudio_ = hasVideo_ = false;
  granulePosition_ = 0;
  audioClockMs_ = 0;
  playState_ = kNotStarted;
  nextFrameMs_ = 0;
  pcm_.clear();
  width_ = height_ = framesPerSecond_ = frameDurationMs_ = 0;
  channels_ = rate_ = 0;
  restartPending_ = false;
  if (!Open(nullptr)) {
    Close(false);
    finished_ = true;
  }
}

// On true, buffer points at the decoder's own planes, which the next packet may overwrite, so it
// has to be converted first. granulePosition_ gives FillAudio the video's time.
bool OggPlayer::DecodeVideoFrame(th_ycbcr_buffer buffer) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  ogg_packet packet;
  while (ReadStreamPacket(theora_, &packet)) {
    // Anything but a new picture (a repeated frame, a damaged packet) is passed over.
    if (th_decode_packetin(decoder_, &packet, &granulePosition_) == 0) {
      th_decode_ycbcr_out(decoder_, buffer);
      return true;
    }
  }
  return false;
}

// Decodes the next picture into back_, replacing one not yet swapped in. True means a new picture
// or, without audio, a restart.
bool OggPlayer::AdvanceFrame() {
  if (!file_ || !hasVideo_) return false;
  th_ycbcr_buffer buffer;
  if (DecodeVideoFrame(buffer)) {
    std::lock_guard<std::mutex> hold(backLock_);
    ConvertFrame(buffer, width_, height_, back_.data());
    backReady_ = true;
    return true;
  }
  if (loop) {
    // With audio this runs on the feeder thread, whose stream the restart would delete: the
    // user's next Update carries it out.
    if (hasAudio_) {
      restartPending_ = true;
      return false;
    }
    Restart();
    return true;
  }
  finished_ = true;
  return false;
}

// The swap exchanges the buffers without copying, so a pointer from an earlier GetPixels then
// refers to the back buffer and must be fetched again.
bool OggPlayer::SwapFrame() {
  if (!backLock_.try_lock()) return false;  // the feeder is converting: the next update takes it
  const bool ready = backReady_;
  if (ready) front_.swap(back_);
  backReady_ = false;
  backLock_.unlock();
  return ready;
}

// Queues at least the samples asked for and returns how many bytes of the queue are real. That can
// exceed the request, since whole decoded blocks are queued. At the end it falls short: with 4096
// bytes asked and 1000 samples left it returns 2000, and pcm_ is padded to 2048 samples.
uint32_t OggPlayer::DecodeAudio(uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  const size_t want = (size_t(bytes) + 1) / 2;
  for (;;) {
    float** pcm = nullptr;
    int count;
    while (pcm_.size() < want && (count = vorbis_synthesis_pcmout(&vorbisDsp_, &pcm)) > 0) {
      ConvertPcm(pcm, uint32_t(count), channels_, &pcm_);
      vorbis_synthesis_read(&vorbisDsp_, count);
    }
    if (pcm_.size() >= want) return uint32_t(std::min<size_t>(pcm_.size() * 2, UINT32_MAX));
    ogg_packet packet;
    if (!ReadStreamPacket(vorbis_, &packet)) {
      const size_t real = pcm_.size() * 2;
      pcm_.resize(want, 0);  // the end of the audio: silence behind it
      return uint32_t(real);
    }
    if (vorbis_synthesis(&vorbisBlock_, &packet) == 0) (void)vorbis_synthesis_blockin(&vorbisDsp_, &vorbisBlock_);
  }
}

uint32_t OggPlayer::FillAudio(uint32_t bytes, uint32_t bytesFed) {
  const uint32_t available = DecodeAudio(bytes);
  if (!hasVideo_) return available;
  // Two bytes a sample, hence the half: 176400 bytes of 44100 Hz stereo are 176400 / 88200 × 0.5 =
  // 1 second.
  const double audioSeconds = double(bytesFed) / (double(channels_) * rate_) * 0.5;
  double videoSeconds = th_granule_time(decoder_, granulePosition_);
  while (audioSeconds > videoSeconds && videoSeconds != -1) {
    const double before = videoSeconds;
    (void)AdvanceFrame();
    videoSeconds = th_granule_time(decoder_, granulePosition_);
    audioClockMs_ = NowMs();
    // Once the video has ended its time stands still, and the loop would not end without this.
    if (videoSeconds == before) break;
  }
  return available;
}

// Moves the video on by the time passed since the clock mark, which FillAudio sets too. The
// remainder is kept: with 40 ms frames, a mark of 1000 and now 1100, two pictures are decoded and
// the mark becomes 1080.
void OggPlayer::SyncVideoToClock() {
  if (!hasVideo_) return;
  const uint64_t now = NowMs();
  uint64_t clock = audioClockMs_.load();
  if (clock == 0) {
    audioClockMs_ = now;
    return;
  }
  while (now > clock + frameDurationMs_) {
    clock += frameDurationMs_;
    if (!AdvanceFrame()) {
      clock = now;  // the video has ended (or restarts at the next update)
      break;
    }
  }
  audioClockMs_ = clock;
}

// Fills out completely: what the queue lacks, and an odd last byte, become zero.
void OggPlayer::TakePcm(uint8_t* out, uint32_t bytes) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  const size_t samples = std::min(pcm_.size(), size_t(bytes) / 2);
  std::memcpy(out, pcm_.data(), samples * 2);
  std::memset(out + samples * 2, 0, bytes - samples * 2);
  pcm_.erase(pcm_.begin(), pcm_.begin() + ptrdiff_t(samples));
}

void OggPlayer::ApplyStreamVolume() {
  // Capped because the cast to 8 bits would turn 256 into 0.
  stream_->volume = uint8_t(std::min<uint32_t>(SoundIsMuted() ? 0 : volume_.load(), 255));
}

// Not for the feeder thread: a restart here destroys the stream and joins that thread.
bool OggPlayer::Update() {
  if (restartPending_.exchange(false)) {
    Restart();
    return true;
  }
  const bool swapped = SwapFrame();
  if (!open_) return false;
  if (hasAudio_) {
    if (!stream_ && playState_ != kStopped) {
      auto stream = std::make_unique<SoundStream>(this);
      {
        std::lock_guard<std::mutex> hold(streamLock_);
        stream_ = std::move(stream);
      }
      // The flag is cleared before the volume is read, so a SetVolume arriving in between raises
      // it again for the next update.
      if (volumeChanged_.exchange(false)) ApplyStreamVolume();
      stream_->Start();
      playState_ = kPlaying;
      return true;
    }
    if (stream_ && volumeChanged_.exchange(false)) {
      ApplyStreamVolume();
      stream_->SetVolume();
    }
    if (loop && stream_ && stream_->state.load() == SoundStream::kEnded) Restart();
    return true;
  }
  if (hasVideo_) {
    const uint64_t now = NowMs();
    // Makes a picture due at once: with now 1000 and 40 ms frames this gives 959, and 1000 > 999
    // holds.
    if (nextFrameMs_ == 0) nextFrameMs_ = now - 1 - frameDurationMs_;
    if (now > nextFrameMs_ + frameDurationMs_) {
      // A late call catches up: from a mark of 999 with now 1130, three pictures are decoded, the
      // mark ends at 1119, and just the last picture is shown.
      do {
        (void)AdvanceFrame();
        nextFrameMs_ += frameDurationMs_;
      } while (nextFrameMs_ + frameDurationMs_ < now && !finished_ && open_);
      SwapFrame();
      return true;
    }
    return swapped;
  }
  return true;
}

// With audio, a stopped stream counts as finished even when looping; an ended one does not, as
// Update restarts it.
bool OggPlayer::IsFinished() {
  if (finished_) return true;
  if (!hasAudio_) return !hasVideo_;
  return stream_ && ((!loop && stream_->state.load() == SoundStream::kEnded) ||
                     stream_->state.load() == SoundStream::kStopped);
}

// Plays again even after Stop. The new stream has not been given the volume, so the flag makes
// Update apply it before Start.
void OggPlayer::Restart() {
  if (!file_) return;
  Reset();
  playState_ = kPlaying;
  volumeChanged_ = true;
  (void)Update();
}

// The state keeps Update from creating a stream if there is none yet. An existing one stays in
// place until Close.
void OggPlayer::Stop() {
  playState_ = kStopped;
  std::lock_guard<std::mutex> hold(streamLock_);
  if (stream_) stream_->Stop();
}

// While muted the value is just remembered: after SetVolume(70) the player stays silent until
// Unmute picks up the 70.
void OggPlayer::SetVolume(uint32_t volume) {
  requestedVolume_ = volume;
  if (!SoundIsMuted()) {
    volume_ = volume;
    volumeChanged_ = true;
  }
}

// Silences a running stream without waiting for Update. requestedVolume_ is left alone for Unmute
// to restore.
void OggPlayer::Mute() {
  volume_ = 0;
  std::lock_guard<std::mutex> hold(streamLock_);
  if (stream_) {
    stream_->volume = 0;
    stream_->SetVolume();
  }
  volumeChanged_ = true;
}

// The global mute must be lifted first: the flag leads the next Update to ApplyStreamVolume, which
// sends 0 while it is set.
void OggPlayer::Unmute() {
  volume_ = requestedVolume_.load();
  std::lock_guard<std::mutex> hold(streamLock_);
  if (stream_) {
    stream_->volume = uint8_t(std::min<uint32_t>(requestedVolume_.load(), 255));
    stream_->SetVolume();
  }
  volumeChanged_ = true;
}

bool OggPlayer::IsSoundDisabled() { return SoundIsMuted(); }

Vector2I OggPlayer::GetSize() const { return hasVideo_ ? Vector2I{int32_t(width_), int32_t(height_)} : Vector2I{}; }

const uint8_t* OggPlayer::GetPixels() const { return hasVideo_ && !front_.empty() ? front_.data() : nullptr; }

}  // namespace Corvanta::Frontend
