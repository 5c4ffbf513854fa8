// The announce's callback: the body is kept (bounded) and never read; the completion is signalled.
#include <algorithm>

#include "Corvanta/Network/Report.h"
#include "Corvanta/Time.h"

namespace Corvanta::Report::Tracker {

void TrackerHttpDataDownloadCallBack::MarkSent() { sentNs_ = Time::GetElapsedNs(); }

bool TrackerHttpDataDownloadCallBack::IsCancelled() {
  return sentNs_ && Time::GetElapsedNs() - sentNs_ > uint64_t(timeoutMs_) * 1000000ull;
}

bool TrackerHttpDataDownloadCallBack::OnData(const void* bytes, int32_t length) {
  if (length > 0 && body_.size() < kBodyLimit)
    body_.append(static_cast<const char*>(bytes), std::min(size_t(length), kBodyLimit - body_.size()));
  return true;
}

void TrackerHttpDataDownloadCallBack::OnComplete(int32_t) { completed_.Signal(); }

}  // namespace Corvanta::Report::Tracker
