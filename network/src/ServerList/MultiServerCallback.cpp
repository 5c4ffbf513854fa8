// The wrapper of one request to one server. Every forward holds the forward lock, so that
// detaching waits for a forward in flight: once detached, no byte of this server reaches the
// caller's callback, and the callback may be gone.
#include <algorithm>

#include "Corvanta/Network/ServerList.h"
#include "Corvanta/Time.h"

namespace Corvanta::URL {

// The start time is taken here, before the request is sent. Both the response time and the speed
// are measured from it.
MultiServerCallback::MultiServerCallback(DownloadCallback* inner, const ServerEntry& server, ServerList* list)
    : inner_(inner), url_(server.url), host_(server.host), list_(list), startNs_(Time::GetElapsedNs()) {}

MultiServerCallback::~MultiServerCallback() = default;

// A non-null result comes back with the forward lock held, and the caller must pair it with Done.
// Null means detached, or no callback, and the lock is already released.
DownloadCallback* MultiServerCallback::Inner() {
  forward_.Lock();
  if (forwarding_ && inner_) return inner_;
  forward_.Unlock();
  return nullptr;
}

void MultiServerCallback::Done() { forward_.Unlock(); }

// False once WaitForAnswer has detached the wrapper, so the caller knows whether its callback can
// still complete.
bool MultiServerCallback::Forwarding() {
  Lock::ScopedLock hold(forward_);
  return forwarding_ && inner_;
}

// The loop over the servers and the request give up their references on different threads.
// Acquire-release ordering makes the other thread's writes visible before the last one deletes the
// object.
void MultiServerCallback::Release() {
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// The questions of the request builder, asked on the sender's thread before the request starts.
#define CORVANTA_FORWARD(call, detached)      \
  if (DownloadCallback* inner = Inner()) {    \
    auto answer = inner->call;                \
    Done();                                   \
    return answer;                            \
  }                                           \
  return detached

const char* MultiServerCallback::GetIfModifiedSince() { CORVANTA_FORWARD(GetIfModifiedSince(), nullptr); }
bool MultiServerCallback::WantsBody() { CORVANTA_FORWARD(WantsBody(), false); }
// The second macro argument is the answer of a detached wrapper, which must not ask the caller's
// callback any more.
uint32_t MultiServerCallback::GetTimeoutMs() { CORVANTA_FORWARD(GetTimeoutMs(), 60000u); }
ByteRange MultiServerCallback::GetRange() { CORVANTA_FORWARD(GetRange(), kNoRange); }
const char* MultiServerCallback::GetAuthorization() { CORVANTA_FORWARD(GetAuthorization(), nullptr); }
// A detached request reports itself cancelled, so the sender can drop it.
bool MultiServerCallback::IsCancelled() { CORVANTA_FORWARD(IsCancelled(), true); }
const char* MultiServerCallback::GetBody() { CORVANTA_FORWARD(GetBody(), nullptr); }
const char* MultiServerCallback::GetContentType() { CORVANTA_FORWARD(GetContentType(), nullptr); }
const char* MultiServerCallback::GetMethod() { CORVANTA_FORWARD(GetMethod(), DownloadCallback::GetMethod()); }
bool MultiServerCallback::ReservedFlag() { CORVANTA_FORWARD(ReservedFlag(), true); }
// The extra parentheses keep the comma inside the braces from splitting the macro's argument.
Cookie MultiServerCallback::GetCookie() { CORVANTA_FORWARD(GetCookie(), (Cookie{nullptr, nullptr})); }
bool MultiServerCallback::DisableCookieHandling() { CORVANTA_FORWARD(DisableCookieHandling(), true); }
#undef CORVANTA_FORWARD

// Built on the first call and kept, so later changes to the inner headers are not seen. The inner
// map is copied under the forward lock because its owner may be gone after detaching.
const HeaderMap* MultiServerCallback::GetExtraHeaders() {
  if (!headersBuilt_) {
    headersBuilt_ = true;
    if (DownloadCallback* inner = Inner()) {
      if (const HeaderMap* extra = inner->GetExtraHeaders()) headers_ = *extra;
      Done();
    }
    if (!host_.empty()) headers_.emplace("Host", host_);  // an inner "Host" stays
  }
  return &headers_;
}

// OnComplete needs the forward lock to reach the inner callback; waiting with it held would block
// the very event waited for.
void MultiServerCallback::Wait() {
  if (DownloadCallback* inner = Inner()) {
    Done();  // the inner callback's own wait must not hold the forward lock
    inner->Wait();
  }
}

// The events of the response, on the download thread.
void MultiServerCallback::OnStatusCode(int32_t code) {
  if (DownloadCallback* inner = Inner()) {
    // Marks the answer without waking the waiter. If its time then runs out, WaitForAnswer finds
    // the mark and stays with this server.
    anyAnswer_ = true;
    inner->OnStatusCode(code);
    Done();
  }
}

void MultiServerCallback::OnLastModified(const char* value) {
  if (DownloadCallback* inner = Inner()) {
    inner->OnLastModified(value);
    Done();
  }
}

void MultiServerCallback::OnContentLength(int64_t length) {
  if (DownloadCallback* inner = Inner()) {
    inner->OnContentLength(length);
    Done();
  }
}

void MultiServerCallback::OnResponseOK() {
  {
    Lock::ScopedLock hold(list_->Mutex());
    // Looked up by URL each time, since a shuffle reorders the entries and an addition may move
    // them. The time is recorded even for a detached wrapper.
    auto it = list_->FindServer(url_);
    if (it != list_->End()) {
      it->responseTime.Add(double(Time::GetElapsedNs() - startNs_ + 1));
      it->highestResponseTimeMean = std::max(it->highestResponseTimeMean, it->responseTime.Mean());
    }
  }
  if (DownloadCallback* inner = Inner()) {
    anyAnswer_ = true;
    // Signalled before the inner call, so the waiter need not sit through the caller's handler.
    answered_.Signal();
    inner->OnResponseOK();
    Done();
  }
}

bool MultiServerCallback::OnData(const void* bytes, int32_t length) {
  // Counted before the detached check, so the speed covers every byte received. Returning false
  // when detached refuses the data.
  bytesReceived_ += uint64_t(length);
  if (DownloadCallback* inner = Inner()) {
    bool accepted = inner->OnData(bytes, length);
    Done();
    return accepted;
  }
  return false;
}

void MultiServerCallback::OnComplete(int32_t status) {
  {
    Lock::ScopedLock hold(list_->Mutex());
    auto it = list_->FindServer(url_);
    // A status from kStatusCancelled upwards changes no score.
    if (it != list_->End() && status < kStatusCancelled) {
      switch (status) {
        case kStatusFailure:
        case kStatusTimedOut:
        case kStatusNotFound:
        case kStatusForbidden:
        case kStatusHostNotFound:
        case kStatusNoConnection:
          it->failures += 1;
          break;
        case kStatusComplete: {
          // Bytes per second since construction, waiting included: 500000 bytes in 0.25 s give
          // about 2000000. The added nanosecond keeps the divisor above zero.
          double speed = double(bytesReceived_) * 1e9 / double(Time::GetElapsedNs() - startNs_ + 1);
          it->speed.Add(speed);
          it->highestSpeedMean = std::max(it->highestSpeedMean, it->speed.Mean());
          // RaiseBestSpeed takes no lock; the list's lock held here covers it.
          list_->RaiseBestSpeed(it->speed.Mean());
          break;
        }
        default:
          break;  // not modified and refused data say nothing about the server
      }
    }
  }
  if (DownloadCallback* inner = Inner()) {
    anyAnswer_ = true;
    inner->OnComplete(status);
    // Signalled after the inner call, so a waiter woken here finds the completion already
    // delivered.
    answered_.Signal();
    Done();
  }
  // This may delete the object, so the forward lock is released first and no member is touched
  // afterwards.
  Release();  // the request's reference
}

// True means the wrapper is detached and the next server should be tried; false means an answer
// came or has begun.
bool MultiServerCallback::WaitForAnswer(uint32_t ms) {
  if (answered_.WaitMs(ms)) return false;
  {
    Lock::ScopedLock hold(forward_);  // waits for a forward in flight
    // An event may slip in between the end of the wait and taking the lock. Checked under the
    // lock, either that event came first and the server is kept, or later events find no inner
    // callback.
    if (anyAnswer_) return false;
    forwarding_ = false;
    inner_ = nullptr;
  }
  Lock::ScopedLock hold(list_->Mutex());
  auto it = list_->FindServer(url_);
  // Lowers this server's score in later shuffles.
  if (it != list_->End()) it->timeouts += 1;
  return true;
}

}  // namespace Corvanta::URL
