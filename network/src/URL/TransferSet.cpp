// The transfers of one multi handle: started, driven, timed out when idle, completed once each.
#include <algorithm>

#include "URL/URLInternal.h"

namespace Corvanta::URL::Internal {

TransferSet::TransferSet(Path path) : path_(path), multi_(EnsureCurl() ? curl_multi_init() : nullptr) {}

TransferSet::~TransferSet() {
  while (!running_.empty()) Finish(running_.back(), kStatusFailure);
  if (multi_) curl_multi_cleanup(multi_);
}

void TransferSet::Add(Transfer* transfer) {
  if (!multi_ || curl_multi_add_handle(multi_, transfer->Easy()) != CURLM_OK) {
    DownloadCallback* callback = transfer->Callback();
    if (int32_t* report = transfer->ReportedStatus()) *report = kStatusFailure;
    delete transfer;
    callback->OnComplete(kStatusFailure);
    return;
  }
  running_.push_back(transfer);
}

void TransferSet::Finish(Transfer* transfer, int32_t status) {
  (void)curl_multi_remove_handle(multi_, transfer->Easy());  // fails only for a handle it lacks
  running_.erase(std::find(running_.begin(), running_.end(), transfer));
  DownloadCallback* callback = transfer->Callback();
  if (int32_t* report = transfer->ReportedStatus()) *report = status;
  delete transfer;  // the connection goes back to the multi handle's cache
  // Last: the callback may delete itself here, or send its next request.
  callback->OnComplete(status);
}

void TransferSet::Step(int32_t maxWaitMs) {
  if (!multi_) return;
  int active = 0;
  (void)curl_multi_perform(multi_, &active);  // failures show in the messages below
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURLcode code = message->data.result;
    Transfer* transfer = nullptr;
    (void)curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
    if (transfer) Finish(transfer, transfer->Verdict(code, path_));
  }

  // Idle time-outs: a transfer that keeps receiving is never cut.
  uint64_t now = WireNowNs();
  int64_t waitMs = maxWaitMs;
  for (size_t i = 0; i < running_.size();) {
    Transfer* transfer = running_[i];
    if (transfer->Requested().timeoutMs == 0) {
      ++i;
      continue;
    }
    uint64_t deadline = transfer->IdleDeadlineNs();
    if (now >= deadline) {
      transfer->MarkTimedOut();
      Finish(transfer, transfer->Verdict(CURLE_OPERATION_TIMEDOUT, path_));
      continue;  // Finish removed it
    }
    waitMs = std::min<int64_t>(waitMs, int64_t((deadline - now) / 1000000ull) + 1);
    ++i;
  }
  long curlWait = -1;
  if (curl_multi_timeout(multi_, &curlWait) == CURLM_OK && curlWait >= 0) waitMs = std::min<int64_t>(waitMs, curlWait);
  // The download thread waits for new work too (curl_multi_wakeup ends the wait early); a
  // synchronous set is done once its transfer is.
  if (waitMs > 0 && (!running_.empty() || path_ == Path::kAsynchronous))
    (void)curl_multi_poll(multi_, nullptr, 0, int(waitMs), nullptr);
}

}  // namespace Corvanta::URL::Internal
