// The callback of one part request.
#include <algorithm>

#include "Transport/TransportInternal.h"

namespace Corvanta::Streaming::Transport::Internal {

TransportHttpCallback::TransportHttpCallback(PartSink* sink) : sink_(sink), timeoutMs_(TransportSettings().timeoutMs) {}

void TransportHttpCallback::SetRange(int64_t first, int64_t last) {
  first_ = first;
  last_ = last;
}

void TransportHttpCallback::SetCookie(const char* name, const char* value) {
  cookieName_ = name ? name : "";
  cookieValue_ = value ? value : "";
}

URL::Cookie TransportHttpCallback::GetCookie() {
  if (cookieName_.empty() || cookieValue_.empty()) return {nullptr, nullptr};
  return {cookieName_.c_str(), cookieValue_.c_str()};
}

void TransportHttpCallback::Wait() { WaitForCompletion(); }

void TransportHttpCallback::WaitForCompletion() { (void)completed_.Wait(); }  // fails only for an event never made

bool TransportHttpCallback::OnData(const void* bytes, int32_t length) {
  const int64_t rangeLength = last_ + 1 - first_;
  if (bytesReceived_ >= rangeLength) overRange_ = true;
  if (length >= 1) {
    int64_t take = std::min<int64_t>(length, rangeLength - bytesReceived_);
    if (take > 0) (void)sink_->Take(static_cast<const uint8_t*>(bytes), size_t(take));  // a failed check cancels
    bytesReceived_ += std::max<int64_t>(take, 0);
    if (take < length) overRange_ = true;
  }
  return true;
}

void TransportHttpCallback::OnComplete(int32_t status) {
  status_ = status;
  // A transfer cut off because the range was full counts as success.
  succeeded_ = status == URL::kStatusComplete || status == URL::kStatusCancelled;
  completed_.Signal();
}

}  // namespace Corvanta::Streaming::Transport::Internal
