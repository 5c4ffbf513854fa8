// Server lists: reference-counted lists of download servers with running statistics, re-ordered
// before each use by a random priority weighted with each server's score, and the request that
// moves on to the next server when one does not answer in time.
//
// A list is shared (RefPtr); its statistics change under its recursive mutex, which the wrappers'
// events on the download thread take too. Entries are added before the list is used.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Corvanta/Lock.h"
#include "Corvanta/Network/URL.h"
#include "Corvanta/RefCounted.h"

namespace Corvanta::URL {

// The mean of the last min(count, size) samples.
class MovingAverage {
 public:
  explicit MovingAverage(int32_t size = 10);
  void Add(double sample);
  double Mean() const { return mean_; }
  int32_t Count() const { return count_; }
  int32_t Size() const { return int32_t(samples_.size()); }

 private:
  std::vector<double> samples_;
  int32_t count_ = 0;
  double mean_ = 0;
};

struct ServerEntry {
  std::string url;              // the server's base URL
  MovingAverage responseTime;   // ns from sending to the first 2xx answer
  MovingAverage speed;          // bytes per second of completed downloads
  double failures = 0;
  double attempts = 0;
  double timeouts = 0;
  double highestResponseTimeMean = 0;
  double highestSpeedMean = 0;
  int32_t priority = 0;         // 0 to 99, drawn anew at every shuffle
  std::string host;             // the "Host" header for this server; empty: none
};

class ServerList : public Lock::RefCounted {
 public:
  // Appends a server; window is the sample count of both averages.
  void AddServer(const char* url, const char* host, int32_t window = 10);

  // Callers hold Mutex(). The entry whose URL equals url exactly, or end().
  std::vector<ServerEntry>::iterator FindServer(const std::string& url);
  std::vector<ServerEntry>::iterator End() { return servers_.end(); }
  std::vector<ServerEntry>& Servers() { return servers_; }  // callers hold Mutex()
  Lock::Mutex& Mutex() { return mutex_; }
  double BestSpeed() const { return bestSpeed_; }              // callers hold Mutex()
  void RaiseBestSpeed(double speed);                           // callers hold Mutex()
  double TimeoutMs() const { return timeoutMs_; }              // callers hold Mutex()
  void SetTimeoutMs(double ms);
  size_t Size();

  // Tries the list's lock and does nothing when it is held elsewhere (a list in use is not
  // re-ordered); otherwise draws every priority and sorts the servers, best first.
  static void ShufflePriorities(ServerList* list);
  static double ScoreServer(double bestSpeed, double timeoutMs, const ServerEntry& entry);
  // a before b: priority x score of a above that of b.
  static bool CompareServers(double bestSpeed, double timeoutMs, const ServerEntry& a, const ServerEntry& b);

 private:
  std::vector<ServerEntry> servers_;  // GUARDED_BY(mutex_)
  Lock::Mutex mutex_;
  double bestSpeed_ = 0;              // GUARDED_BY(mutex_)
  double timeoutMs_ = 1000;           // GUARDED_BY(mutex_)
};

// The wrapper of one request to one server: counts the server's statistics and forwards to the
// caller's callback until the sender detaches it. It lives until both its references are gone:
// the sender's (Release when moving on) and the request's (dropped after its OnComplete).
class MultiServerCallback : public DownloadCallback {
 public:
  MultiServerCallback(DownloadCallback* inner, const ServerEntry& server, ServerList* list);

  const char* GetIfModifiedSince() override;
  bool WantsBody() override;
  void OnLastModified(const char* value) override;
  void OnContentLength(int64_t length) override;
  void OnResponseOK() override;
  void OnStatusCode(int32_t code) override;
  uint32_t GetTimeoutMs() override;
  ByteRange GetRange() override;
  const char* GetAuthorization() override;
  const HeaderMap* GetExtraHeaders() override;
  bool IsCancelled() override;
  bool IsSynchronous() override { return false; }
  void Wait() override;
  const char* GetBody() override;
  const char* GetContentType() override;
  const char* GetMethod() override;
  bool ReservedFlag() override;
  const char* GetUserAgent() override { return DownloadCallback::GetUserAgent(); }
  Cookie GetCookie() override;
  bool DisableCookieHandling() override;
  bool OnData(const void* bytes, int32_t length) override;
  void OnComplete(int32_t status) override;

  // Waits at most ms for an answer (a 2xx response or the end of the request). None came: the
  // wrapper is detached (waiting for a forward in flight; afterwards no event of this request
  // reaches the inner callback), the server's time-outs grow by 1, and the answer is true. An
  // answer that came meanwhile wins: false.
  bool WaitForAnswer(uint32_t ms);
  // Still forwarding to an inner callback.
  bool Forwarding();
  void Release();
  void AddRequestReference() { references_.fetch_add(1, std::memory_order_relaxed); }

 private:
  ~MultiServerCallback() override;
  // The inner callback while forwarding, with the forward lock held; null (unlocked) when detached.
  DownloadCallback* Inner();
  void Done();  // releases the forward lock that Inner took

  DownloadCallback* inner_;               // GUARDED_BY(forward_)
  Lock::Event answered_;
  bool forwarding_ = true;                // GUARDED_BY(forward_)
  bool anyAnswer_ = false;                // GUARDED_BY(forward_): an event of the response was forwarded
  std::atomic<int32_t> references_{2};
  std::string url_;
  std::string host_;
  Lock::RefPtr<ServerList> list_;
  uint64_t startNs_;
  uint64_t bytesReceived_ = 0;            // only the download thread
  bool headersBuilt_ = false;             // only the sender's thread (the request is built there)
  HeaderMap headers_;
  Lock::Mutex forward_;                   // held while an event is forwarded
};

// Sends the request to the list's best server and, while no answer comes within timeoutMs, to
// the next. A null or empty list, or a url that starts with "http://" (any case), goes straight
// to SendURLRequest. The result is that of the last SendURLRequest made.
[[nodiscard]] bool DownloadURLFromServerList(ServerList* list, const char* url, DownloadCallback* callback,
                                             uint32_t timeoutMs);

}  // namespace Corvanta::URL
