// The "http://" transport: each part file's blocks from the server list, checked, retried, and
// written once into the caller's buffer.
#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "Corvanta/Error.h"
#include "Corvanta/Log.h"
#include "Corvanta/Thread.h"
#include "Transport/TransportInternal.h"
#include "Transport/TransportTesting.h"

namespace Corvanta::Streaming::Transport {
namespace {
constexpr const char* kLog = "Logs/Streaming.log";
constexpr int32_t kLogType = 5;
constexpr uint32_t kListTimeoutMs = 1000;
constexpr uint32_t kRetryPauseMs = 10;

// Attempt reports the failures up to kChecksum; kCopiedShort comes only from the final sum in
// DownloadURL.
enum Failure {
  kNoFailure = 0,
  kSendFailed = 1,
  kShort = 2,
  kNotSucceeded = 3,
  kChecksum = 4,
  kCopiedShort = 5,
};

// The status refines the text only for kNotSucceeded; the other failures ignore it.
const char* Message(int32_t failure, int32_t status) {
  switch (failure) {
    case kSendFailed: return "DownloadURL failed with no error";
    case kShort: return "Downloaded smaller than expected";
    case kNotSucceeded:
      return status == URL::kStatusTimedOut  ? "DownloadURL failed - Timed out"
             : status == URL::kStatusNotFound ? "DownloadURL failed - File not found"
                                              : "DownloadURL failed";
    case kChecksum: return "MD5 check failed";
    case kCopiedShort: return "Copied smaller than expected";
    default: return "Unknown error";
  }
}

// Atomic because a test may set or clear the tap while downloads are logging on other threads.
std::atomic<void (*)(const char*)> logTap{nullptr};

void LogFailure(int32_t status, int32_t httpStatus, const char* message, const char* location) {
  // A longer location is cut off by snprintf, and the entry then loses its closing newline.
  char entry[1200];
  std::snprintf(entry, sizeof entry, "    ERROR: %d (%d) - %s - %s\n", status, httpStatus, message, location);
  if (auto tap = logTap.load()) tap(entry);
  Log::Printf(kLogType, kLog, "%s", entry);
}

// One attempt at one part; kNoFailure when its bytes stand in the buffer, checked.
int32_t Attempt(TransportRequest* request, const PartRange& part, uint8_t* destination, int32_t* status,
                int32_t* httpStatus) {
  // Sink and callback are new for each attempt, so a retry starts again at the part's first byte
  // and its first header.
  Internal::PartSink sink(part, request->layout, destination);
  Internal::TransportHttpCallback callback(&sink);
  callback.SetRange(part.first, part.last);
  const Settings& settings = TransportSettings();
  if (!settings.cookieName.empty() && !settings.cookieValue.empty())
    callback.SetCookie(settings.cookieName.c_str(), settings.cookieValue.c_str());
  bool sent = URL::DownloadURLFromServerList(request->servers.get(), part.url.c_str(), &callback, kListTimeoutMs);
  // The statuses below are read after this wait, and the callback and sink live on this stack, so
  // they must outlast the transfer.
  if (sent && !settings.synchronous) callback.WaitForCompletion();
  *status = callback.CompletionStatus();
  *httpStatus = callback.HttpStatus();
  if (!sent) {
    *status = 0;
    return kSendFailed;
  }
  if (!callback.Succeeded()) return kNotSucceeded;
  if (callback.ChecksumFailed()) return kChecksum;
  // Both ends of the range are inclusive and headers count: one whole block of 1,024 bytes at the
  // start of a part is 0 to 1055, so 1,056 bytes must arrive.
  if (callback.BytesReceived() != part.last - part.first + 1) return kShort;
  return kNoFailure;
}
}  // namespace

// On false the buffer may already hold finished parts, so its content must not be used.
bool DownloadURL(TransportRequest* request, void* buffer, int64_t fileSize, int64_t offset, int64_t size) {
  const char* location = request ? request->location.c_str() : "";
  std::vector<PartRange> parts;
  std::string error;
  // A null request or buffer skips BuildPartRanges, which leaves error empty for the text chosen
  // below.
  if (!request || !buffer || !BuildPartRanges(request->requestPath.c_str(), fileSize, offset, size, request->layout,
                                              &parts, &error)) {
    if (error.empty()) error = "No request or no buffer";
    LogFailure(URL::kStatusFailure, 0, error.c_str(), location);
    char text[1024];
    std::snprintf(text, sizeof text, "%s - %s (%d)", error.c_str(), location, 0);
    Error::Report(URL::kStatusFailure, text, Error::kCategoryDownload);
    return false;
  }

  uint8_t* out = static_cast<uint8_t*>(buffer);
  int64_t copied = 0;
  int32_t failure = kNoFailure, status = 0, httpStatus = 0;
  for (const PartRange& part : parts) {
    failure = kSendFailed;  // a request without attempts fails like one that could not be sent
    status = httpStatus = 0;
    // With 3 attempts a part that keeps failing leaves three log entries, but the download makes
    // one error report at the end.
    for (int32_t attempt = 0; attempt < request->attempts; ++attempt) {
      failure = Attempt(request, part, out + copied, &status, &httpStatus);
      if (failure == kNoFailure) break;
      // Each failed attempt leaves its trace, also when a later one succeeds.
      LogFailure(status, httpStatus, Message(failure, status), location);
      // Only a failed send or an unsuccessful response waits; a short or corrupt download is tried
      // again at once.
      if (failure == kSendFailed || failure == kNotSucceeded) (void)Thread::SleepMs(kRetryPauseMs);
    }
    if (failure != kNoFailure) break;  // the download has failed: later parts cannot mend it
    // Advances by the caller's share, not by the bytes fetched. With blocks of 4, parts of 8 and a
    // 12-byte file, offset 6 and size 4 give two parts of 2 bytes each, so copied ends at 4.
    copied += part.length;
  }
  if (failure == kNoFailure && copied == size) return true;
  if (failure == kNoFailure) failure = kCopiedShort;

  char text[1024];
  std::snprintf(text, sizeof text, "%s - %s (%d)", Message(failure, status), location, httpStatus);
  Error::Report(uint32_t(status), text, Error::kCategoryDownload);
  return false;
}

void Testing::SetStreamingLogTap(void (*tap)(const char* entry)) { logTap.store(tap); }

}  // namespace Corvanta::Streaming::Transport
