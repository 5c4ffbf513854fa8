// The tracker: its settings, the announce pair and the announce URL.
#include <mutex>
#include <random>

#include "Report/ReportInternal.h"

namespace Corvanta::Report {
namespace {
constexpr size_t kTextBytes = 1023;                      // each of the application, version and language texts
constexpr const char kInfoHash[] = "DOTRYREALMOFDUNMARCH";  // fixed 20-character token
constexpr const char kPort[] = "3724";
constexpr uint32_t kAnnounceTimeoutMs = 1000;

// This lock is separate from the registry's and may be taken while that one is held, through
// StatsLocked and BuildStats.
struct Settings {
  std::mutex mutex;
  std::string announceUrl;  // GUARDED_BY(mutex); empty: none
  bool disabled = false;    // GUARDED_BY(mutex)
  std::string application;  // GUARDED_BY(mutex)
  std::string version;      // GUARDED_BY(mutex)
  std::string language;     // GUARDED_BY(mutex)
  std::string peerId;       // GUARDED_BY(mutex); empty until first use
  std::string key;          // GUARDED_BY(mutex); empty until first use
  std::minstd_rand keyDigits{std::random_device{}()};  // GUARDED_BY(mutex)
};

Settings& GetSettings() {
  static Settings settings;
  return settings;
}

// The limit counts bytes before escaping: 1023 bytes that all need %XX grow to 3069 in the URL.
std::string Bounded(const std::string& text) { return text.substr(0, kTextBytes); }
}  // namespace

namespace Internal {
// The digit generator keeps its state, so the next key continues its sequence; the peer identifier
// is derived afresh.
void ResetTracker() {
  Settings& s = GetSettings();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.announceUrl.clear();
  s.disabled = false;
  s.application.clear();
  s.version.clear();
  s.language.clear();
  s.peerId.clear();
  s.key.clear();
}

// The next GetKey draws eight new digits from where the generator stands. The peer identifier
// stays.
void ForgetKey() {
  Settings& s = GetSettings();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.key.clear();
}

// A key already cached is not touched; the seed shows once ForgetKey or ResetTracker has emptied
// it.
void SeedKey(uint32_t seed) {
  Settings& s = GetSettings();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.keyDigits.seed(seed);
}
}  // namespace Internal

namespace Tracker {

void SetAnnounceUrl(const std::string& url) {
  Settings& s = GetSettings();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.announceUrl = url;
}

void SetStatsTexts(const std::string& application, const std::string& version, const std::string& language) {
  Settings& s = GetSettings();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.application = Bounded(application);
  s.version = Bounded(version);
  s.language = Bounded(language);
}

void SetDisabled(bool disabled) {
  Settings& s = GetSettings();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.disabled = disabled;
}

void Announce(const std::string& stats) {
  {
    Settings& s = GetSettings();
    std::lock_guard<std::mutex> hold(s.mutex);
    // The lock is dropped before sending because BuildAnnounceUrl takes it again, and it is not
    // recursive.
    if (s.disabled || s.announceUrl.empty()) return;
  }
  // Only a request that was started completes, so only those are waited for.
  TrackerHttpDataDownloadCallBack started, stopped;
  // The callbacks live on this stack, so a started request must complete before the function
  // returns. "stopped" goes out after "started" has finished, and also when "started" could not be
  // sent.
  if (SendAnnounce(&started, stats, true)) started.Wait();
  if (SendAnnounce(&stopped, stats, false)) stopped.Wait();
}

bool SendAnnounce(TrackerHttpDataDownloadCallBack* callback, const std::string& stats, bool started) {
  callback->SetSynchronous(false);
  callback->SetTimeout(kAnnounceTimeoutMs);
  // Built before MarkSent, so that deriving the identity on first use does not count against the
  // timeout. IsCancelled measures from the mark: it turns true once more than 1000 ms have passed.
  std::string url = BuildAnnounceUrl(stats, started);
  callback->MarkSent();
  return URL::SendURLRequest(url.c_str(), callback);
}

std::string BuildAnnounceUrl(const std::string& stats, bool started) {
  std::string url;
  {
    Settings& s = GetSettings();
    std::lock_guard<std::mutex> hold(s.mutex);
    url = s.announceUrl;
  }
  // The '?' is appended to the configured URL as it stands, so that URL must not carry a query of
  // its own.
  url += "?info_hash=" + UrlEscape(kInfoHash);
  // GetPeerId and GetKey each take the settings lock, which is why the block above has already
  // released it.
  url += "&peer_id=" + UrlEscape(GetPeerId());
  url += "&key=" + UrlEscape(GetKey());
  url += std::string("&port=") + kPort;
  url += "&uploaded=0";
  // The statistics go with "started" alone. They arrive already escaped, and escaping them again
  // would turn each '%' into "%25".
  if (started)
    url += "&downloaded=0&left=1&event=started" + stats;
  else
    url += "&downloaded=1&left=0&event=stopped";
  return url;
}

std::string BuildStats() {
  Settings& s = GetSettings();
  std::lock_guard<std::mutex> hold(s.mutex);
  // Separators are written plain and the texts escaped, so a comma or '=' inside a text cannot
  // split the list.
  return "&stats=app=" + UrlEscape(s.application) + ",ver=" + UrlEscape(s.version) + ",lang=" + UrlEscape(s.language);
}

std::string GetPeerId() {
  Settings& s = GetSettings();
  std::lock_guard<std::mutex> hold(s.mutex);
  // The lock is held while the identity is computed, so two threads cannot derive two identifiers.
  // Caching matters when the address came from random bytes: it keeps one identifier across
  // announces.
  if (s.peerId.empty()) {
    uint8_t identity[16];
    (void)GetMachineIdentity(identity);  // always true
    // Ten of the sixteen identity bytes, two hex digits each, give 20 characters.
    s.peerId = HexString(identity, 10);
  }
  return s.peerId;
}

std::string GetKey() {
  Settings& s = GetSettings();
  std::lock_guard<std::mutex> hold(s.mutex);
  if (s.key.empty()) {
    // Each draw modulo 9 gives a digit from 0 to 8: a draw of 17 gives 8, a draw of 18 gives 0.
    for (int i = 0; i < 8; ++i) s.key += char('0' + s.keyDigits() % 9);
  }
  return s.key;
}

}  // namespace Tracker
}  // namespace Corvanta::Report
