// SoundStream: feeds the audio of an OggPlayer to a sound channel in two halves of one second
// each, refilled by a feeder thread of its own while the other half plays.
//
// The player creates, starts and deletes it on its user's thread. The channel's callback (the
// device's thread) queues the half that is ready and wakes the feeder; it takes no lock. A half
// that is not refilled in time is queued by the feeder as soon as it is (an underrun). Deleting
// the stream stops it, joins its feeder thread and gives up its channel. Every stream is listed,
// so that the sound system's shutdown reaches those of the movies too.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "Corvanta/Lock.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Frontend {

class OggPlayer;
namespace Internal {
struct SoundChannel;
}

class SoundStream {
 public:
  enum State : int32_t { kStopped = 0, kDraining = 1, kEnded = 2, kPlaying = 3 };

  explicit SoundStream(OggPlayer* player);
  ~SoundStream();
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  void Start();
  // Ends the stream at once (also while it drains): the channel is quieted and flushed and the
  // feeder thread wakes and ends. A stopped stream stays stopped.
  void Stop();
  // Applies volume to the channel.
  void SetVolume();
  // Stops every stream there is, joins its feeder thread and gives up its channel (shutdown: the
  // movies' players outlive the channels). Each stream stays stopped.
  static void EndAll();
  // Whether its player has video (a movie's stream).
  bool HasVideo() const;

  std::atomic<int32_t> state{kStopped};
  std::atomic<uint8_t> volume{100};  // 0..100
  std::atomic<uint32_t> bytesFed{0};  // real bytes taken from the player by refills
  std::atomic<uint32_t> underruns{0};  // halves that were not ready when their turn came

 private:
  static uintptr_t FeederThread(uintptr_t stream);
  static void ChannelCallback(void* stream);
  void Feed();
  // Queues the half at fillOffset_ and turns fillOffset_ to the other half, which the feeder
  // refills next.
  void QueueHalf();
  // Stops, joins the feeder thread and gives up the channel; under the list of streams' lock.
  void End();

  OggPlayer* player_;
  uint32_t halfBytes_;   // one second of samples
  uint32_t frameBytes_;  // channels × 2
  std::vector<uint8_t> buffer_;
  std::atomic<uint32_t> fillOffset_{0};
  std::atomic<uint32_t> realBytes_[2] = {0, 0};  // real bytes in each half not yet queued
  std::atomic<bool> starved_{false};
  Lock::Event fillEvent_;
  Lock::Event endEvent_;
  std::atomic<Internal::SoundChannel*> channel_{nullptr};
  Thread::Handle* thread_ = nullptr;  // under the list of streams' lock
  bool ended_ = false;                // End ran: the stream never starts again
};

}  // namespace Corvanta::Frontend
