// HTTP requests described by download callbacks.
//
// A request is an object derived from DownloadCallback: it answers the builder's questions
// (method, body, headers, byte range, time-out, whether to wait) and receives the results
// (status code, selected response headers, body bytes, one completion status). SendURLRequest
// sends it over libcurl, on the caller's thread (IsSynchronous) or on the single download thread.
//
// Only http and https are spoken, redirects included (at most 10 followed); any other URL is
// answered as a response without a status code. The environment's proxy settings are honoured.
//
// The callback belongs to the caller. Asynchronous: it must live until its OnComplete has returned
// and may delete itself inside OnComplete; every event of the request, OnComplete included, runs
// on the download thread, one request's events in order. Synchronous: every event runs on the
// calling thread, and Wait follows the completion, so it must live until SendURLRequest returns.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "Corvanta/Lock.h"
#include "Corvanta/Text.h"

namespace Corvanta::URL {

// Completion statuses: every started request ends with exactly one OnComplete.
enum Status : int32_t {
  kStatusComplete = 0,      // the whole body was delivered and accepted
  kStatusFailure = 1,       // anything not listed below
  kStatusTimedOut = 2,      // no byte for GetTimeoutMs (asynchronous path)
  kStatusNotFound = 3,      // HTTP 404
  kStatusNotModified = 4,   // HTTP 304
  kStatusDataRefused = 5,   // OnData returned false
  kStatusForbidden = 6,     // HTTP 403
  kStatusHostNotFound = 7,  // asynchronous path
  kStatusNoConnection = 8,  // refused or reset, send or receive failed, empty reply; every
                            // transport error of the synchronous path
  kStatusCancelled = 9,     // IsCancelled answered true after a data block
  kStatusBadRequest = 10,   // HTTP 400
};

// Inclusive byte positions; both -1 (every bit set): no range.
struct ByteRange {
  int64_t first;
  int64_t last;
};
constexpr ByteRange kNoRange{-1, -1};

// Null name or value: none.
struct Cookie {
  const char* name;
  const char* value;
};

// Header name to value, ordered by name (case-sensitive).
using HeaderMap = std::map<std::string, std::string>;

class DownloadCallback {
 public:
  DownloadCallback() = default;
  DownloadCallback(const DownloadCallback&) = delete;
  DownloadCallback& operator=(const DownloadCallback&) = delete;
  virtual ~DownloadCallback() = default;

  // Null: no "If-Modified-Since".
  virtual const char* GetIfModifiedSince() { return nullptr; }
  virtual bool WantsBody() { return true; }
  virtual void OnLastModified(const char* value) {}
  // The value of a 2xx response's Content-Length, as it stands (64-bit).
  virtual void OnContentLength(int64_t length) {}
  virtual void OnResponseOK() {}
  // -1 for a response that is no HTTP response.
  virtual void OnStatusCode(int32_t code) {}
  // Idle time-out: the request ends with kStatusTimedOut after this long without a byte (0: none).
  virtual uint32_t GetTimeoutMs() { return 60000; }
  virtual ByteRange GetRange() { return kNoRange; }
  // Null or empty: no "Authorization".
  virtual const char* GetAuthorization() { return nullptr; }
  // Null: none. The map belongs to the callback and is read inside SendURLRequest; an entry may
  // replace any header set before it.
  virtual const HeaderMap* GetExtraHeaders() { return nullptr; }
  // Asked after every data block.
  virtual bool IsCancelled() { return false; }
  virtual bool IsSynchronous() { return false; }
  // Called after the completion on the synchronous path.
  virtual void Wait() {}
  // Sent (followed by CR LF) only with the methods POST, PUT and DELETE.
  virtual const char* GetBody() { return nullptr; }
  // Null: "text/html".
  virtual const char* GetContentType() { return nullptr; }
  // Base: "POST" when GetBody gives text, else "GET" when WantsBody, else "HEAD".
  virtual const char* GetMethod();
  // No request consults it.
  virtual bool ReservedFlag() { return false; }
  virtual const char* GetUserAgent() { return "Corvanta Web Client"; }
  // Sent as "Cookie: name=value" only when both are given.
  virtual Cookie GetCookie() { return {nullptr, nullptr}; }
  // libcurl keeps no cookies here, so there is nothing to switch off.
  virtual bool DisableCookieHandling() { return false; }
  // False refuses the data (kStatusDataRefused).
  virtual bool OnData(const void* bytes, int32_t length) = 0;
  virtual void OnComplete(int32_t status) = 0;
};

// Synchronous callback: runs the whole request and answers true only for status 0. Asynchronous:
// true when the request was handed to the download thread. False without any OnComplete when the
// request cannot be built: a null or empty URL, text that is no URL, an inverted byte range
// (first > last, signed), or a call after the module has shut down.
[[nodiscard]] bool SendURLRequest(const char* url, DownloadCallback* callback);

// Percent-escapes URL text as UTF-8: characters legal in a URL stay (the delimiters included, and
// a '%' followed by two hexadecimal digits), every other byte becomes %XX.
std::string EscapeURL(const char* text);

}  // namespace Corvanta::URL

namespace System_Streaming {

// Collects a whole response body in memory, synchronously. The body keeps growing across requests
// until its owner empties it; Wait waits for the completion.
class HttpCallback : public Corvanta::URL::DownloadCallback {
 public:
  HttpCallback();
  bool WantsBody() override { return true; }
  uint32_t GetTimeoutMs() override { return timeoutMs_; }
  bool IsCancelled() override { return cancelled_.load(std::memory_order_acquire); }
  bool IsSynchronous() override { return true; }
  void Wait() override;
  bool OnData(const void* bytes, int32_t length) override;
  void OnComplete(int32_t status) override;
  virtual void SetTimeout(uint32_t ms) { timeoutMs_ = ms; }

  void Cancel() { cancelled_.store(true, std::memory_order_release); }
  Corvanta::Text::String& Body() { return body_; }
  uint32_t BytesReceived() const { return bytesReceived_; }
  uint32_t CompletionStatus() const { return status_; }

 private:
  Corvanta::Text::String body_;
  uint32_t bytesReceived_ = 0;
  uint32_t status_ = 0;
  uint32_t timeoutMs_ = 60000;
  Corvanta::Lock::Event completed_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace System_Streaming
