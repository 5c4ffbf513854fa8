// A download callback that collects a whole response body in memory.
#include "Corvanta/Network/URL.h"

namespace System_Streaming {

HttpCallback::HttpCallback() = default;

void HttpCallback::Wait() { (void)completed_.Wait(); }  // fails only for an event never created

bool HttpCallback::OnData(const void* bytes, int32_t length) {
  if (length < 1) return true;
  body_.Append(static_cast<const char*>(bytes), size_t(length));
  bytesReceived_ += uint32_t(length);
  return true;
}

void HttpCallback::OnComplete(int32_t status) {
  status_ = uint32_t(status);
  completed_.Signal();
}

}  // namespace System_Streaming
