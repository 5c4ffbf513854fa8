// The receiving side: frames read from the peer, answers stored in the slots that wait for them.
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "CommChannel/CommChannelInternal.h"
#include "Corvanta/Network/CommChannel.h"

namespace Corvanta::CommChannel {

bool CVcc::ReadExactly(int socket, void* bytes, size_t count) {
  uint8_t* at = static_cast<uint8_t*>(bytes);
  while (count > 0) {
    ssize_t got = ::recv(socket, at, count, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    count -= size_t(got);
  }
  return true;
}

void CVcc::StoreAnswer(int socket, const Message& answer) {
  std::lock_guard<std::mutex> hold(mutex_);
  const bool isAnswer = (answer.flags & kFlagKeepId) && answer.id > 0 && answer.id <= int32_t(slots_.size());
  if (isAnswer) {
    Slot& slot = slots_[size_t(answer.id - 1)];
    const bool matches = slot.id == answer.id && (mode_ == kClient || slot.socket == socket) &&
                         (slot.expectedType == 0 || slot.expectedType == answer.type);
    if (matches) {
      if (slot.buffer) std::memcpy(slot.buffer, &answer, sizeof answer);
      slot.answeredSerial = slot.serial;
      ReleaseReplySlot(answer.id - 1);
      answered_.notify_all();
      return;
    }
  }
  ++droppedAnswers_;
}

void CVcc::Receive(int socket) {
  int fd;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    fd = ResolveSocket(socket);
  }
  if (fd < 0) return;
  for (;;) {
    uint32_t length;
    Message header;
    if (!ReadExactly(fd, &length, 4) || length != Internal::kHeaderLength || !ReadExactly(fd, &header, sizeof header))
      break;
    if (header.payloadLength) {
      // The installer asks for no payload; one that comes is read past, never kept.
      uint32_t payloadLength;
      if (!ReadExactly(fd, &payloadLength, 4) || payloadLength != header.payloadLength) break;
      uint8_t discard[4096];
      bool whole = true;
      for (uint32_t left = payloadLength; left > 0 && whole;) {
        const uint32_t part = left < sizeof discard ? left : uint32_t(sizeof discard);
        whole = ReadExactly(fd, discard, part);
        left -= part;
      }
      if (!whole) break;
    }
    StoreAnswer(fd, header);
  }
  // The peer closed, the stream broke or was misframed, or the channel closes: every later send
  // fails and every waiter on this connection stops waiting.
  std::lock_guard<std::mutex> hold(mutex_);
  MarkLost(fd);
}

}  // namespace Corvanta::CommChannel
