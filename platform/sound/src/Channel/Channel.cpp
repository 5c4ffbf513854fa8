// The channel calls: commands pushed onto the channel's incoming stack, which the output takes
// at its next block.
#include "Corvanta/Platform/Sound/Channel.h"

#include "ChannelInternal.h"

namespace Corvanta::Platform::Sound {
namespace {

// Sequentially consistent with Wake's look at the output's running flag (see Output::NoteIdle).
void Push(Channel* channel, Command* command) {
  Command* head = channel->incoming.load(std::memory_order_relaxed);
  do {
    // A failed exchange loads the current top into head, so the link is set again on each try. The
    // stack holds the newest command first.
    command->next = head;
  } while (!channel->incoming.compare_exchange_weak(head, command, std::memory_order_seq_cst,
                                                   std::memory_order_relaxed));
  // The wake follows the push, so that an output it starts finds the command there.
  Internal::Output::Get().Wake();
}

bool PushKind(Channel* channel, Command::Kind kind) {
  if (!channel) return false;
  auto* command = new Command;
  command->kind = kind;
  Push(channel, command);
  return true;
}

}  // namespace

bool IsAvailable() { return Internal::Output::Get().EnsureOpen(); }

const char* UnavailableReason() { return Internal::Output::Get().Reason(); }

Channel* OpenChannel(ChannelCallback callback, void* owner) {
  Internal::Output& output = Internal::Output::Get();
  if (!output.EnsureOpen()) return nullptr;
  auto* channel = new Channel;
  channel->callback = callback;
  channel->owner = owner;
  // Added last: from here the output's thread may reach the channel, so its callback and owner
  // must already be set.
  output.Add(channel);
  return channel;
}

void* ChannelOwner(Channel* channel) { return channel ? channel->owner : nullptr; }

bool QueueBuffer(Channel* channel, const BufferHeader& header) {
  // Refused before anything is allocated or counted, so a bad header leaves the channel's busy
  // state alone.
  if (!channel || !header.samples || header.frames == 0 || header.channels < 1 || header.channels > 8 ||
      header.rate < 8000 || header.rate > 192000)
    return false;
  auto* command = new Command;
  command->kind = Command::Kind::kBuffer;
  // Copies the header only; the samples stay in the caller's memory.
  command->header = header;
  // Counted before the push, so that the channel is busy from the moment the call returns.
  channel->pendingBuffers.fetch_add(1, std::memory_order_acq_rel);
  Push(channel, command);
  return true;
}

bool QueueCallback(Channel* channel) { return PushKind(channel, Command::Kind::kCallback); }

bool SetVolume(Channel* channel, uint32_t leftGain, uint32_t rightGain) {
  if (!channel) return false;
  // Each gain gets 16 bits of one word, so both sides change in a single store; unity on both is
  // 0x01000100. Without the limit, a large left gain would spill into the right one.
  leftGain = leftGain > 0xFFFF ? 0xFFFF : leftGain;
  rightGain = rightGain > 0xFFFF ? 0xFFFF : rightGain;
  channel->gains.store(leftGain | rightGain << 16, std::memory_order_release);
  return true;
}

bool Quiet(Channel* channel) { return PushKind(channel, Command::Kind::kQuiet); }

bool Flush(Channel* channel) { return PushKind(channel, Command::Kind::kFlush); }

bool IsBusy(Channel* channel) {
  if (!channel) return false;
  // Two separate loads, so the answer is a snapshot that another thread's command may outdate at
  // once.
  return channel->pendingBuffers.load(std::memory_order_acquire) > 0 ||
         channel->sounding.load(std::memory_order_acquire);
}

void CloseChannel(Channel* channel) {
  if (!channel) return;
  // The output must let go of the channel before the delete, or its thread could read freed
  // memory.
  Internal::Output::Get().Close(channel);
  delete channel;
}

}  // namespace Corvanta::Platform::Sound
