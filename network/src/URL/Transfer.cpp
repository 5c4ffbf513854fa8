// One request on a libcurl easy handle: its options from the built request, and the header and
// body callbacks that turn libcurl's stream of responses into the callback's events.
#include <cstring>
#include <ctime>

#include "Corvanta/String.h"
#include "URL/URLInternal.h"

namespace Corvanta::URL::Internal {
namespace {
// Carries one built request through libcurl and reduces its outcome to a single status. Prepare
// must succeed before the transfer is added to a set. libcurl then calls OnHeaderLine for each
// header line, EndOfHeaderBlock judges the response at the blank line, and OnBody passes the bytes
// on. To stop early, these record verdict_ and make libcurl abort by returning 0. Verdict later
// prefers that record to libcurl's own error code. responseHandled_ marks the point after which
// header lines are trailers and body bytes belong to the callback.
constexpr long kMaxRedirects = 10;
// Larger blocks mean fewer callbacks per byte; the body is written once, straight to its caller.
constexpr long kReceiveBufferBytes = 512 * 1024;

// Works on a length because libcurl's header data has no terminating null. A bare "\r\n" becomes
// empty, which is how OnHeaderLine recognizes the end of a block.
std::string Trim(const char* data, size_t length) {
  while (length && (data[length - 1] == '\r' || data[length - 1] == '\n' || data[length - 1] == ' ' ||
                    data[length - 1] == '\t'))
    --length;
  size_t start = 0;
  while (start < length && (data[start] == ' ' || data[start] == '\t')) ++start;
  return std::string(data + start, length - start);
}
}  // namespace

// The monotonic clock keeps idle times right when the system time is changed.
uint64_t WireNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
}

Transfer::Transfer(Request request, DownloadCallback* callback)
    : request_(std::move(request)), callback_(callback), lastActivityNs_(WireNowNs()) {}

// The easy handle goes first because it refers to the header list, which libcurl does not copy.
Transfer::~Transfer() {
  if (easy_) curl_easy_cleanup(easy_);
  curl_slist_free_all(headerList_);
}

// On failure, whatever was already made stays in the members for the destructor to free.
bool Transfer::Prepare() {
  easy_ = curl_easy_init();
  if (!easy_) return false;
  for (const auto& [name, value] : request_.headers) {
    if (name.empty()) continue;
    // "Name;" is libcurl's way to send a header with an empty value.
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    // A failed append returns null and leaves the old list intact, so headerList_ changes only on
    // success.
    curl_slist* grown = curl_slist_append(headerList_, line.c_str());
    if (!grown) return false;
    headerList_ = grown;
  }
  // No "Expect: 100-continue" round trip before a body.
  if (!request_.FindHeader("Expect")) {
    // A name with a colon and no value tells libcurl to leave out the header it would add itself.
    curl_slist* grown = curl_slist_append(headerList_, "Expect:");
    if (!grown) return false;
    headerList_ = grown;
  }
  const std::string& method = request_.method;
  // NOSIGNAL is needed because transfers run on several threads. The redirect protocols are
  // limited as well, so a server cannot lead the request to another scheme such as file.
  bool ok = curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_PRIVATE, this) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReceiveBufferBytes) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::OnHeaderLine) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnBody) == CURLE_OK &&
            curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this) == CURLE_OK;
  // This limits only the connection phase; 0 keeps libcurl's default limit.
  if (ok && request_.timeoutMs)
    ok = curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, long(request_.timeoutMs)) == CURLE_OK;
  if (ok && Share()) ok = curl_easy_setopt(easy_, CURLOPT_SHARE, Share()) == CURLE_OK;
  if (!ok) return false;

  if (method == "HEAD") {
    ok = curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L) == CURLE_OK;
  } else if (method.empty() || method == "GET") {
    ok = curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  } else {
    // POSTFIELDS already makes the request a POST, so only other methods need their name set. A
    // PUT with a body is thus a POST under another name. libcurl keeps just a pointer to the body,
    // so request_ must stay unchanged while the transfer runs.
    if (method != "POST") ok = curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
    if (ok && (method == "POST" || request_.sendBody))
      ok = curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request_.body.size())) == CURLE_OK &&
           curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.c_str()) == CURLE_OK;
  }
  return ok;
}

// Header lines and body blocks both move this time forward, so it marks the latest sign of life,
// not the start of the request.
void Transfer::Touch() { lastActivityNs_ = WireNowNs(); }

size_t Transfer::OnHeaderLine(char* data, size_t size, size_t count, void* self) {
  Transfer* t = static_cast<Transfer*>(self);
  size_t length = size * count;
  t->Touch();
  if (length >= 5 && std::memcmp(data, "HTTP/", 5) == 0) {
    // A further response after the one the callback got: a redirect after data. The bytes of two
    // resources must not mix.
    if (t->responseHandled_) {
      t->verdict_ = kStatusFailure;
      return 0;
    }
    // Each status line starts afresh: after a 302 followed by a 200, only the headers of the 200
    // reach the callback.
    t->block_ = Response{};
    t->blockHasLocation_ = false;
    return length;
  }
  if (t->responseHandled_) return length;  // trailers
  std::string line = Trim(data, length);
  if (line.empty()) return t->EndOfHeaderBlock() ? length : 0;
  size_t colon = line.find(':');
  if (colon == std::string::npos) return length;
  std::string name = Trim(line.data(), colon);
  std::string value = Trim(line.data() + colon + 1, line.size() - colon - 1);
  // An empty Location does not count as a redirect, so such a 3xx goes to the callback like any
  // other response.
  if (String::EqualNoCase(name.c_str(), "Location") && !value.empty()) t->blockHasLocation_ = true;
  t->block_.headers.emplace_back(std::move(name), std::move(value));
  return length;
}

bool Transfer::EndOfHeaderBlock() {
  long code = 0;
  if (curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) code = 0;
  // responseHandled_ stays false, so the final response that follows is still read.
  if (code >= 100 && code <= 199) return true;  // an interim response
  // libcurl follows a 3xx with a Location itself (or fails the transfer); its body is never
  // delivered.
  if (code >= 300 && code <= 399 && blockHasLocation_) {
    if (!dataDelivered_) return true;
    verdict_ = kStatusFailure;
    return false;
  }
  block_.code = code > 0 ? int32_t(code) : -1;
  // Set before the response is judged, so a transfer hands at most one response to
  // HandleURLResponse.
  responseHandled_ = true;
  int32_t status = kStatusComplete;
  // A 404, for example, sets kStatusNotFound and returns false, which ends the transfer before its
  // body reaches OnData.
  if (HandleURLResponse(block_, callback_, request_.range, &status)) return true;
  verdict_ = status;
  return false;
}

size_t Transfer::OnBody(char* data, size_t size, size_t count, void* self) {
  Transfer* t = static_cast<Transfer*>(self);
  size_t length = size * count;
  t->Touch();
  if (!t->responseHandled_) {
    if (t->block_.code < 0 && !t->blockHasLocation_) {
      t->callback_->OnStatusCode(-1);  // bytes without a response
      t->verdict_ = kStatusFailure;
      return 0;
    }
    // Reporting the full length lets libcurl discard these bytes and go on to the redirect's
    // target.
    return length;  // the body of a redirect: never delivered
  }
  t->dataDelivered_ = true;
  bool accepted = t->callback_->OnData(data, int32_t(length));
  // Asked after OnData, since the block just taken may be what cancels, and before the refusal
  // check, so cancelling wins. With a range of 100 bytes and a block of 150, TransportHttpCallback
  // takes 100 and cancels; its OnComplete counts kStatusCancelled as success.
  if (t->callback_->IsCancelled()) {
    t->verdict_ = kStatusCancelled;
    return 0;
  }
  if (!accepted) {
    t->verdict_ = kStatusDataRefused;
    return 0;
  }
  return length;
}

// The order matters: after a deliberate stop libcurl reports only a write error, so the recorded
// verdict comes first, then the time-out, then libcurl's code. A negative verdict_ means none was
// recorded.
int32_t Transfer::Verdict(CURLcode code, Path path) {
  if (verdict_ >= 0) return verdict_;
  if (timedOut_) return StatusFromCurlCode(CURLE_OPERATION_TIMEDOUT, path);
  if (code != CURLE_OK) return StatusFromCurlCode(code, path);
  // libcurl ended without an error, yet no final response came, so the callback still gets its
  // status code, -1.
  if (!responseHandled_) {
    callback_->OnStatusCode(-1);
    return kStatusFailure;
  }
  return kStatusComplete;
}

}  // namespace Corvanta::URL::Internal
