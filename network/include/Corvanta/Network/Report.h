// The usage report: a few named report values (status, stage, last error, run time) that the
// installer sets at fixed points of its life, sent to a collecting server as the statistics of an
// HTTP announce built like a tracker announce ("started" with the values, then "stopped"), with a
// peer identifier derived from the machine.
//
// Nothing is sent unless a deployment configures it: an announce URL (Tracker::SetAnnounceUrl),
// sending switched on (ReportV2::SetSendingEnabled) and the tracker not disabled. Without them
// the values are still collected. What an announce carries leaves the machine over plain HTTP:
// the "err" value may name a user's paths, and the peer identifier is stable for a machine.
//
// Threads: the registry, the report clock and the tracker settings each have a lock, so any
// thread may call every function here. An announce is sent from a copy of the statistics, after
// the lock is released; it blocks its caller for at most the two requests' time-outs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Lock.h"
#include "Corvanta/Network/URL.h"

namespace Corvanta::Report {

namespace ReportV2 {

// A report value: a name and a value of its type, formatted as "name=value".
class LogData {
 public:
  explicit LogData(std::string name) : name_(std::move(name)) {}
  virtual ~LogData() = default;
  LogData(const LogData&) = delete;
  LogData& operator=(const LogData&) = delete;
  // "name=value", cut to 255 characters.
  virtual std::string Format() const = 0;
  std::string GetName() const { return name_; }

 private:
  std::string name_;
};

// A value of type int32_t ("%s=%d"), int64_t ("%s=%lld") or std::string ("%s=%s").
template <typename T>
class TrackerData : public LogData {
 public:
  TrackerData(std::string name, T value) : LogData(std::move(name)), value_(std::move(value)) {}
  std::string Format() const override;
  const T& Value() const { return value_; }

 private:
  T value_;
};
template <>
std::string TrackerData<int32_t>::Format() const;
template <>
std::string TrackerData<int64_t>::Format() const;
template <>
std::string TrackerData<std::string>::Format() const;
extern template class TrackerData<int32_t>;
extern template class TrackerData<int64_t>;
extern template class TrackerData<std::string>;

// Each replaces an entry of that name: the old one goes, the new one is appended at the end.
void SetInt(const std::string& name, int32_t value);
void SetInt64(const std::string& name, int64_t value);
void SetString(const std::string& name, const std::string& value);
// Deletes the entry of that name, keeping the others' order; nothing when there is none.
void Remove(const std::string& name);
// Deletes every entry and switches sending off.
void Clear();
// Announces the tracker's statistics followed by ",name=value" for every entry in order, each
// value escaped (Tracker::UrlEscape); nothing unless sending is on.
void Send();

// Off until a deployment switches it on; Clear switches it off again.
void SetSendingEnabled(bool enabled);
bool IsSendingEnabled();
// The entries in order, each as Format gives it.
std::vector<std::string> Entries();

}  // namespace ReportV2

namespace Tracker {

// The announce URL: empty, none (nothing is ever sent).
void SetAnnounceUrl(const std::string& url);
// The application, version and language texts of the statistics, each cut to 1023 bytes.
void SetStatsTexts(const std::string& application, const std::string& version, const std::string& language);
// Set: Announce does nothing, whatever else is configured.
void SetDisabled(bool disabled);

// Sends the "started" announce with the statistics and waits for it, then the "stopped" one;
// nothing when disabled or without an announce URL. The answers are not examined.
void Announce(const std::string& stats);

// The callback of one announce. The answer's body is kept (its first 64 KiB) and never read.
// Asynchronous with a one-second time-out once SendAnnounce has set it up; Wait returns when the
// request has completed. The time-out also bounds the whole request: a collector that trickles
// bytes is cancelled at its next block once the time-out has passed since SendAnnounce.
class TrackerHttpDataDownloadCallBack : public URL::DownloadCallback {
 public:
  bool WantsBody() override { return true; }
  uint32_t GetTimeoutMs() override { return timeoutMs_; }
  bool IsSynchronous() override { return synchronous_; }
  bool IsCancelled() override;
  void Wait() override { (void)completed_.Wait(); }  // fails only for an event never created
  bool OnData(const void* bytes, int32_t length) override;
  void OnComplete(int32_t status) override;
  virtual void SetTimeout(uint32_t ms) { timeoutMs_ = ms; }
  void SetSynchronous(bool synchronous) { synchronous_ = synchronous; }
  // Starts the whole-request bound (SendAnnounce does, right before sending).
  void MarkSent();

 private:
  static constexpr size_t kBodyLimit = 65536;
  std::string body_;  // the download thread's only
  uint32_t timeoutMs_ = 10000;
  Lock::Event completed_;
  bool synchronous_ = true;
  uint64_t sentNs_ = 0;
};

// Makes the callback asynchronous with the one-second time-out and sends the announce; true when
// SendURLRequest started it (only then does its completion come).
[[nodiscard]] bool SendAnnounce(TrackerHttpDataDownloadCallBack* callback, const std::string& stats, bool started);
// The announce URL followed by info_hash, peer_id, key, port, uploaded and, for "started",
// downloaded=0, left=1, event=started and the stats text; for "stopped", downloaded=1, left=0 and
// event=stopped without stats.
std::string BuildAnnounceUrl(const std::string& stats, bool started);
// "&stats=app=...,ver=...,lang=...", each text escaped.
std::string BuildStats();
// ASCII letters, digits, '-', '.', '/' and '_' stay; every other byte becomes %XX (upper case).
std::string UrlEscape(const void* bytes, size_t length);
inline std::string UrlEscape(const std::string& text) { return UrlEscape(text.data(), text.size()); }
// Two upper-case hexadecimal digits.
std::string HexByte(uint8_t byte);
std::string HexString(const uint8_t* bytes, size_t length);
// The upper-case hexadecimal form of the machine identity's first 10 bytes; computed once.
std::string GetPeerId();
// 8 digits, each 0 to 8, drawn at random; computed once.
std::string GetKey();

}  // namespace Tracker

// The installer's report values. The report clock is one process-wide count of whole seconds of
// the monotonic clock (Time::GetElapsedSec); 0 means not started.

// "sta" = 1 when first is set, else 2 when second is set, else 3.
void ReportStatus(bool first, bool second);
// The clock = seconds, or now for 0; "stg" = "init".
void ReportStartTiming(uint32_t seconds);
// "stg" = "frnt", "lngs" or "fldr" when the name contains "InstallerPage.xml",
// "LangSelection.xml" or "InstallerInfo.xml" (case-sensitive, in that order); else nothing.
void ReportPageStage(const std::string& pageFile);
// Sends the values with "sta" = 3 and "err" = text, then "sta" = 2 again and no "err"; restarts
// the clock, whose new value it returns.
uint32_t ReportError(const std::string& text);
// now = seconds, or the current time for 0. When the clock is set and now is later, the clock
// becomes now - clock, and "rt" that run time.
void ReportRunTime(uint32_t seconds);
// The clock's value.
uint32_t GetReportClock();

// The first 16 bytes of the SHA-1 digest of a 296-byte block: host name (256 bytes), primary
// Ethernet address (6), 2 zero bytes, the processor record's fields from "one" on (4 x uint32),
// the physical memory (uint64) and the volume's creation date (uint64), in the machine's byte
// order. Always true.
bool GetMachineIdentity(uint8_t identity[16]);
// The first interface other than loopback, in name order, with a non-zero address; else the
// address the system gives for "localhost"; else random bytes.
void GetPrimaryMACAddress(uint8_t address[6]);
// The birth time of the volume that holds the current folder as the 8 bytes of the platform's
// date record (16-bit high seconds, 32-bit low seconds since 1904, 16-bit fraction) read as one
// uint64; 0 where the file system keeps none.
uint64_t GetVolumeCreationDate();

}  // namespace Corvanta::Report
