// OggPlayer: one Ogg file with a Theora video stream, a Vorbis audio stream, or both. It reads the
// file, decodes Vorbis into a queue of 16-bit samples that its SoundStream feeds to a sound
// channel, decodes Theora frames into RGBA, and keeps the video in step with the audio: while
// audio plays, the feeder thread advances the video by the clock and pulls it to the audio
// position at each refill; without audio, Update advances it by the frontend clock (NowMs).
//
// Threads: one user thread (the main thread for a movie picture, a play thread for the sound
// system) calls everything but FillAudio and SyncVideoToClock, which the stream's feeder thread
// calls. The feeder converts frames into a back buffer; Update, on the user's thread, swaps it to
// the front, so GetPixels stays unchanged between two updates. A restart that the end of a looping
// video asks for on the feeder thread is carried out by the next Update.
#pragma once
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Frontend {

class SoundStream;

class OggPlayer {
 public:
  // Frames larger than this on either side are refused (the file then has no video).
  static constexpr uint32_t kMaxFrameSide = 4096;

  // Never null: a file that cannot be opened, or holds nothing playable, gives a player that is
  // finished at once and whose updates do nothing.
  [[nodiscard]] static std::unique_ptr<OggPlayer> Create(const char* path);
  ~OggPlayer();
  OggPlayer(const OggPlayer&) = delete;
  OggPlayer& operator=(const OggPlayer&) = delete;

  // Once per tick of the user; true when the picture may have changed.
  bool Update();
  bool IsFinished();
  void Restart();
  void Stop();
  void SetVolume(uint32_t volume);
  void Mute();
  void Unmute();
  bool IsSoundDisabled();

  bool HasAudio() const { return hasAudio_; }
  bool HasVideo() const { return hasVideo_; }
  // The Theora frame size; {0, 0} without video.
  Vector2I GetSize() const;
  uint32_t GetBitsPerPixel() const { return 32; }
  // R, G, B, 255 per pixel, rows top to bottom; null without video. Changes only in Update.
  const uint8_t* GetPixels() const;
  // Restart at the end; written by the picture and the sound system.
  std::atomic<bool> loop{false};

  uint32_t Channels() const { return channels_; }
  uint32_t Rate() const { return rate_; }
  uint32_t FrameDurationMs() const { return frameDurationMs_; }

  // The feeder thread's side (SoundStream). FillAudio decodes until at least bytes of samples are
  // queued (padding with silence at the end of the audio) and brings the video up to the audio;
  // it answers the real bytes among them. bytesFed: the real bytes the stream has taken so far
  // (the stream's own count: the feeder never reads the player's stream pointer, which its user
  // replaces).
  uint32_t FillAudio(uint32_t bytes, uint32_t bytesFed = 0);
  void SyncVideoToClock();
  // Moves bytes from the front of the sample queue into out (bytes no more than FillAudio asked).
  void TakePcm(uint8_t* out, uint32_t bytes);
  void SetAudioClock(uint64_t ms) { audioClockMs_.store(ms, std::memory_order_release); }

  // YCbCr 4:2:0 (the chroma planes taken as such whatever the stream declares) to R, G, B, 255,
  // video-range BT.601 in integers; out holds width × height × 4 bytes.
  static void ConvertFrame(const th_ycbcr_buffer buffer, uint32_t width, uint32_t height, uint8_t* out);
  // Interleaves count samples of each channel as 16-bit values, rounded and clamped.
  static void ConvertPcm(float** pcm, uint32_t count, uint32_t channels, std::vector<int16_t>* queue);

 private:
  struct StreamRecord {
    int32_t serial = 0;
    ogg_stream_state state{};
    enum Kind : uint8_t { kUnknown, kTheora, kVorbis, kRefused } kind = kUnknown;
    bool headersSeen = false;
  };
  enum PlayState : uint32_t { kNotStarted, kStopped, kPlaying };

  OggPlayer() = default;
  bool Open(const char* path);  // null: rewind the open file
  void Reset();
  void Close(bool closeFile);
  bool ReadPage(ogg_page* page);
  bool ReadStreamPacket(StreamRecord* record, ogg_packet* packet);
  bool DecodeVideoFrame(th_ycbcr_buffer buffer);
  bool AdvanceFrame();
  uint32_t DecodeAudio(uint32_t bytes);
  void ApplyStreamVolume();
  // Brings a frame the conversion finished to the front; true when it did.
  bool SwapFrame();

  std::FILE* file_ = nullptr;
  std::recursive_mutex mutex_;  // page reading and packet decoding
  ogg_sync_state sync_{};
  bool syncInit_ = false;
  std::map<int32_t, std::unique_ptr<StreamRecord>> records_;
  StreamRecord* vorbis_ = nullptr;
  StreamRecord* theora_ = nullptr;
  vorbis_info vorbisInfo_{};
  vorbis_comment vorbisComment_{};
  vorbis_dsp_state vorbisDsp_{};
  vorbis_block vorbisBlock_{};
  bool vorbisInit_ = false;
  th_info theoraInfo_{};
  th_comment theoraComment_{};
  th_setup_info* theoraSetup_ = nullptr;
  th_dec_ctx* decoder_ = nullptr;
  int64_t granulePosition_ = 0;

  bool open_ = false;
  bool hasAudio_ = false;
  bool hasVideo_ = false;
  std::atomic<bool> finished_{false};
  uint32_t channels_ = 0;
  uint32_t rate_ = 0;
  std::vector<int16_t> pcm_;  // under mutex_
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t framesPerSecond_ = 0;
  uint32_t frameDurationMs_ = 0;
  uint64_t nextFrameMs_ = 0;
  std::atomic<uint64_t> audioClockMs_{0};

  // Front buffer (what GetPixels gives) and back buffer (what the conversion writes).
  std::vector<uint8_t> front_;
  std::vector<uint8_t> back_;
  std::mutex backLock_;  // the back buffer and backReady_; the user only tries it
  bool backReady_ = false;
  std::atomic<bool> restartPending_{false};

  // Replaced only by the user; the lock lets the sound system's mute reach it from other threads.
  std::unique_ptr<SoundStream> stream_;
  std::mutex streamLock_;
  std::atomic<uint32_t> requestedVolume_{100};
  std::atomic<uint32_t> volume_{100};  // 0 while muted
  std::atomic<bool> volumeChanged_{true};
  PlayState playState_ = kNotStarted;
};

}  // namespace Corvanta::Frontend
