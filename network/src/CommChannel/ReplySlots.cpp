// The reply slots: one per question waiting for its answer, found by the id the question carries
// (slot index + 1), freed by the answer, by its waiter giving up or by its time-out.
#include <cstring>

#include "Corvanta/Network/CommChannel.h"
#include "Corvanta/Time.h"

namespace Corvanta::CommChannel {

bool CVcc::ExpireReplySlots() {
  const uint64_t now = Time::GetElapsedNs();
  bool freed = false;
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].id && now - slots_[i].sentNs > slots_[i].timeoutNs) {
      ReleaseReplySlot(int32_t(i));
      freed = true;
    }
  }
  return freed;
}

int32_t CVcc::FindFreeSlot() {
  const int32_t count = int32_t(slots_.size());
  for (;;) {
    for (int32_t pass = 0; pass < 2; ++pass) {
      const int32_t from = pass == 0 ? nextSearch_ : 0;
      const int32_t to = pass == 0 ? count : nextSearch_;
      for (int32_t i = from; i < to; ++i) {
        if (slots_[size_t(i)].id == 0) {
          nextSearch_ = i + 1;
          return i + 1;
        }
      }
    }
    if (nextSearch_ >= count) nextSearch_ = 0;
    if (!ExpireReplySlots()) return -1;
  }
}

bool CVcc::AllocReplySlot(Message* header, uint32_t expectedType, Message* reply, int socket, uint64_t* serial) {
  if (slotsInUse_ >= int32_t(slots_.size())) return false;
  const int32_t id = FindFreeSlot();
  if (id < 0) return false;
  header->id = id;
  if (reply) std::memset(reply, 0, sizeof *reply);
  Slot& slot = slots_[size_t(id - 1)];
  slot.expectedType = expectedType;
  slot.buffer = reply;
  slot.id = id;
  slot.socket = socket;
  slot.sentNs = Time::GetElapsedNs();
  slot.timeoutNs = uint64_t(options_.replyTimeoutMs) * 1000000ull;
  slot.serial = ++serials_;
  *serial = slot.serial;
  ++slotsInUse_;
  return true;
}

void CVcc::ReleaseReplySlot(int32_t index) {
  Slot& slot = slots_[size_t(index)];
  if (!slot.id) return;
  slot.id = 0;
  slot.buffer = nullptr;
  --slotsInUse_;
}

CVcc::Check CVcc::CheckReply(const Message& header, uint64_t serial) {
  if (header.id <= 0 || header.id > int32_t(slots_.size())) return kFailed;
  Slot& slot = slots_[size_t(header.id - 1)];
  if (slot.id != header.id || slot.serial != serial) {
    // Freed: by its answer, or by another sender's expiry of it.
    return slot.answeredSerial == serial ? kAnswered : kFailed;
  }
  if (ConnectedLocked(slot.socket) && Time::GetElapsedNs() - slot.sentNs <= slot.timeoutNs) return kWaiting;
  ReleaseReplySlot(header.id - 1);
  return kFailed;
}

}  // namespace Corvanta::CommChannel
