// Shared internals of the URL facility: the request built from a callback, one transfer over a
// libcurl easy handle, the set of transfers that one multi handle drives, the status maps and the
// response rule.
#pragma once
#include <curl/curl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Network/URL.h"

namespace Corvanta::URL::Internal {

// Which path runs a request: the two map transport errors differently.
enum class Path { kSynchronous, kAsynchronous };

// What the builder took from a callback.
struct Request {
  std::string url;      // escaped
  bool http = false;    // http or https; any other scheme is answered without a status code
  std::string method;   // empty: GET
  bool sendBody = false;
  std::string body;     // the callback's body followed by CR LF
  // Name-keyed: a later value for a name (ignoring case) replaces the earlier one in place.
  std::vector<std::pair<std::string, std::string>> headers;
  ByteRange range = kNoRange;
  uint32_t timeoutMs = 60000;
  bool synchronous = false;

  void SetHeader(const std::string& name, const std::string& value);
  const std::string* FindHeader(const char* name) const;
};

// Steps 2 to 13 of the builder; false when the request cannot be built (nothing was called back).
[[nodiscard]] bool BuildRequest(const char* url, DownloadCallback* callback, Request* out);

// One map per path, from a libcurl code of a failed transfer to a completion status.
int32_t StatusFromCurlCode(CURLcode code, Path path);

// The final response of a request (redirects already followed).
struct Response {
  int32_t code = -1;  // -1: no HTTP response
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
};

// Reports the response to the callback: true when the body should be read; otherwise *status is
// the completion status to report (the callback has not been completed). A ranged request accepts
// only a 206 whose Content-Range names exactly the range asked for, or a 200 when the range starts
// at 0.
bool HandleURLResponse(const Response& response, DownloadCallback* callback, ByteRange asked, int32_t* status);

// "bytes first-last/total" (total may be '*'); false when the value is not of that form.
bool ParseContentRange(const char* value, int64_t* first, int64_t* last);
// A decimal number that fits into 64 bits; false otherwise.
bool ParseContentLength(const char* value, int64_t* length);

class Transfer;

// The transfers one multi handle drives; used by one thread at a time.
class TransferSet {
 public:
  explicit TransferSet(Path path);
  ~TransferSet();  // completes what is still running with kStatusFailure
  TransferSet(const TransferSet&) = delete;
  TransferSet& operator=(const TransferSet&) = delete;

  bool Valid() const { return multi_ != nullptr; }
  // Takes the transfer over; a transfer that cannot start is completed with kStatusFailure.
  void Add(Transfer* transfer);
  // Runs the transfers for at most maxWaitMs: completes those that end (OnComplete, then delete).
  void Step(int32_t maxWaitMs);
  size_t Running() const { return running_.size(); }
  CURLM* Multi() { return multi_; }

 private:
  void Finish(Transfer* transfer, int32_t status);
  Path path_;
  CURLM* multi_;
  std::vector<Transfer*> running_;
};

// A request in flight: the callback, the easy handle and what the response has shown so far.
class Transfer {
 public:
  Transfer(Request request, DownloadCallback* callback);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Prepares the easy handle; false when libcurl refuses.
  [[nodiscard]] bool Prepare();
  CURL* Easy() { return easy_; }
  DownloadCallback* Callback() { return callback_; }
  const Request& Requested() const { return request_; }

  // The status the transfer ends with, given libcurl's code (our own verdict comes first).
  int32_t Verdict(CURLcode code, Path path);
  // The monotonic time (ns) until which the transfer may stay idle.
  uint64_t IdleDeadlineNs() const { return lastActivityNs_ + uint64_t(request_.timeoutMs) * 1000000ull; }
  void MarkTimedOut() { timedOut_ = true; }
  // Where the final status is written before the callback hears it (null: nowhere).
  void ReportStatusTo(int32_t* status) { reportStatus_ = status; }
  int32_t* ReportedStatus() const { return reportStatus_; }

 private:
  static size_t OnHeaderLine(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  bool EndOfHeaderBlock();
  void Touch();

  Request request_;
  DownloadCallback* callback_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  uint64_t lastActivityNs_ = 0;
  Response block_;            // the header block being received
  bool blockHasLocation_ = false;
  bool responseHandled_ = false;
  bool dataDelivered_ = false;
  bool timedOut_ = false;
  int32_t verdict_ = -1;      // a status decided by us: refused, cancelled, a refused response
  int32_t* reportStatus_ = nullptr;
};

// The monotonic clock of the wire (real time, whatever test clock the time module has).
uint64_t WireNowNs();

// libcurl's process set-up, once; false when it failed.
bool EnsureCurl();
// The share handle (host names and TLS sessions) every easy handle uses; null when it could not be made.
CURLSH* Share();

// The download thread: created on first use, once; false after the module has shut down.
bool EnsureDownloadThread();
// Hands a transfer over; false (the transfer untouched) when there is no download thread.
[[nodiscard]] bool EnqueueTransfer(Transfer* transfer);
// Hands over an answer without a status code for a URL that is no http or https URL.
[[nodiscard]] bool EnqueueNoStatus(DownloadCallback* callback);

}  // namespace Corvanta::URL::Internal
