// Sending a message: a reply slot for a question, the frame whole on the wire, then the wait for
// the answer.
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

#include "CommChannel/CommChannelInternal.h"
#include "Corvanta/Network/CommChannel.h"
#include "Corvanta/Time.h"

namespace Corvanta::CommChannel {
namespace {
constexpr int64_t kPollMs = 500;

// A blocking send of every byte within the send time-out, counted for the whole frame: the socket's
// own time-out bounds each call, and a call that sent part of the frame leaves the next one only
// what remains of it.
bool SendAll(int socket, const uint8_t* bytes, size_t count, uint32_t timeoutMs) {
  const uint64_t deadline = Time::GetElapsedNs() + uint64_t(timeoutMs) * 1000000ull;
  bool shortened = false;
  bool ok = true;
  while (count > 0) {
    ssize_t sent = ::send(socket, bytes, count, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) {
      ok = false;
      break;
    }
    bytes += sent;
    count -= size_t(sent);
    if (count == 0) break;
    const uint64_t now = Time::GetElapsedNs();
    if (now >= deadline) {
      ok = false;
      break;
    }
    Internal::SetSendTimeout(socket, uint32_t((deadline - now) / 1000000ull) + 1);
    shortened = true;
  }
  if (shortened) Internal::SetSendTimeout(socket, timeoutMs);
  return ok;
}
}  // namespace

bool CVcc::SendFramed(int socket, const Message& header, const void* payload) {
  // The whole frame in one buffer: either all of it goes out, or the connection is given up.
  std::vector<uint8_t> frame;
  const uint32_t headerLength = Internal::kHeaderLength;
  const uint32_t payloadLength = payload ? header.payloadLength : 0;
  try {
    frame.resize(4 + sizeof header + (payloadLength ? 4 + size_t(payloadLength) : 0));
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint8_t* at = frame.data();
  std::memcpy(at, &headerLength, 4);
  std::memcpy(at + 4, &header, sizeof header);
  if (payloadLength) {
    std::memcpy(at + 4 + sizeof header, &payloadLength, 4);
    std::memcpy(at + 8 + sizeof header, payload, payloadLength);
  }
  return SendAll(socket, frame.data(), frame.size(), options_.sendTimeoutMs);
}

int32_t CVcc::Send(Message* header, const void* payload, uint32_t expectedReplyType, Message* reply, int socket) {
  const bool question = expectedReplyType != 0 || reply;
  uint64_t serial = 0;
  int fd;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    (void)ExpireReplySlots();
    if (socket == -1 && mode_ != kClient) {
      lastError_ = kErrorNoSocket;
      return -1;
    }
    fd = ResolveSocket(socket);
    header->byteOrder = IsBigEndianHost() ? 1 : 0;
    header->payloadAddress = 0;
    if (!payload) header->payloadLength = 0;
    if (question) {
      header->flags |= kFlagReplyWanted;
      if (!AllocReplySlot(header, expectedReplyType, reply, fd, &serial)) {
        lastError_ = kErrorNoFreeSlot;
        return -1;
      }
    } else if (!(header->flags & kFlagKeepId)) {
      idCounter_ = int32_t(uint32_t(idCounter_) + 1);  // wraps
      if (idCounter_ < -1) idCounter_ = int32_t(slots_.size()) + 1;
      header->id = idCounter_;
    }
  }

  bool sent = false;
  if (fd >= 0) {
    std::lock_guard<std::mutex> wire(sendMutex_);
    sent = SendFramed(fd, *header, payload);
  }
  if (!sent) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      lastError_ = kErrorSendFailed;
      if (question && slots_[size_t(header->id - 1)].serial == serial) ReleaseReplySlot(header->id - 1);
      // A frame may be half out: nothing may follow it on this connection.
      MarkLost(fd);
    }
    (void)NotifyHandler(kEventSendFailed);
    return -1;
  }
  if (!reply) return 0;

  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    if (closing_) {
      // Nothing more will answer; the slot goes, so that no answer reaches the buffer later.
      if (slots_[size_t(header->id - 1)].serial == serial) ReleaseReplySlot(header->id - 1);
      return 0;
    }
    Check check = CheckReply(*header, serial);
    if (check == kAnswered) return 0;
    if (check == kFailed) {
      lastError_ = kErrorNoReply;
      return -1;
    }
    // Woken early by an answer, a lost connection or the closing; the poll bounds the rest.
    const Slot& slot = slots_[size_t(header->id - 1)];
    const uint64_t now = Time::GetElapsedNs();
    const uint64_t left = slot.sentNs + slot.timeoutNs > now ? slot.sentNs + slot.timeoutNs - now : 0;
    const int64_t waitMs = std::min<int64_t>(kPollMs, int64_t(left / 1000000ull) + 1);
    answered_.wait_for(hold, std::chrono::milliseconds(waitMs));
  }
}

}  // namespace Corvanta::CommChannel
