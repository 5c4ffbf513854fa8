// MoveWithRetry and DeleteWithRetry: a move or deletion that another program may briefly block
// (an indexer, a virus scanner, a file manager) is tried again for a time that grows with the
// amount of data the install has written.
#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ConflictManager/CommitInternal.h"
#include "ConflictManager/ConflictManagerTesting.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/ConflictManager.h"
#include "Corvanta/Installer/InstallLog.h"
#include "Corvanta/Installer/InstallerState.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"
#include "Corvanta/Platform/FinderInfo.h"
#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"

namespace Corvanta::Installer {
namespace {

constexpr uint32_t kMaxAttempts = 50;
constexpr uint32_t kPauseStepMs = 100;
constexpr uint32_t kMinLimitMs = 5000;
constexpr uint32_t kMaxLimitMs = 300000;

void RealSleep(uint32_t ms) { (void)Thread::SleepMs(ms); }

std::atomic<Commit::SleepFunction> sleepFunction{nullptr};

// Process-wide, computed at the first call of each operation; 0 = not yet.
std::atomic<uint32_t> moveLimitMs{0};
std::atomic<uint32_t> deleteLimitMs{0};

uint32_t LimitOnce(std::atomic<uint32_t>& limit) {
  uint32_t value = limit.load();
  if (value) return value;
  value = Testing::RetryLimitMs(GetInstallerState().GetConsumedDiskSpace());
  uint32_t expected = 0;
  return limit.compare_exchange_strong(expected, value) ? value : expected;
}

// The 32-bit millisecond clock; differences are taken as unsigned, so a wrap does no harm.
uint32_t NowMs() { return uint32_t(Time::GetElapsedMs()); }

// The loop both operations share; describe gives the path text of the log lines.
bool Retry(std::atomic<uint32_t>& limitStore, const std::function<bool()>& attempt, const char* retryFormat,
           const char* failFormat, const std::string& first, const std::string* second) {
  uint32_t limit = LimitOnce(limitStore);
  uint32_t start = NowMs();
  if (attempt()) return true;
  uint32_t attempts = 1;
  uint32_t pause = kPauseStepMs;
  auto log = [&](const char* format) {
    uint32_t elapsed = NowMs() - start;
    std::string line = second ? FormatString(format, first.c_str(), second->c_str(), int(attempts), int(elapsed))
                              : FormatString(format, first.c_str(), int(attempts), int(elapsed));
    GetInstallLog().AppendLogLine(line);
  };
  for (;;) {
    if (attempts == kMaxAttempts || NowMs() - start > limit) break;
    log(retryFormat);
    Commit::GetRetrySleep()(pause);
    pause += kPauseStepMs;
    if (attempt()) return true;
    ++attempts;
  }
  log(failFormat);
  return false;
}

}  // namespace

Commit::SleepFunction Commit::GetRetrySleep() {
  SleepFunction sleep = sleepFunction.load();
  return sleep ? sleep : RealSleep;
}

void Testing::SetRetrySleep(Commit::SleepFunction sleep) { sleepFunction.store(sleep); }

void Testing::ResetRetryLimits() {
  moveLimitMs.store(0);
  deleteLimitMs.store(0);
}

uint32_t Testing::RetryLimitMs(uint64_t consumedBytes) {
  // 0.00006 ms per byte, in whole milliseconds: 6 ms for every 100,000 bytes.
  if (consumedBytes >= uint64_t(kMaxLimitMs) * 100000 / 6) return kMaxLimitMs;
  uint64_t ms = consumedBytes * 6 / 100000;
  return ms < kMinLimitMs ? kMinLimitMs : uint32_t(ms);
}

// A file's resource fork and Finder information may lie in sidecars beside it (Platform/FinderInfo.h):
// they belong to the file and go wherever it goes, or the installed file would lose them to its
// temporary name.
bool ConflictManager::MoveWithRetry(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || !Commit::Exists(from)) return false;
  auto move = [](const std::string& a, const std::string& b) {
    return Retry(
        moveLimitMs, [&] { return File::Move(a.c_str(), b.c_str()); },
        "Error moving %s to %s.  Will retry.  (%d attempt(s) in %dms)",
        "Failed to move %s to %s.  (%d attempt(s) in %dms)", a, &b);
  };
  // The sidecars go first and come back when the file cannot follow: false means nothing moved.
  std::vector<std::pair<std::string, std::string>> moved;
  auto undo = [&] {
    for (const auto& [a, b] : moved) (void)File::Move(b.c_str(), a.c_str());
    return false;
  };
  if (Commit::TypeNoFollow(from) != File::kTypeDirectory) {
    for (const auto sidecar : {&Platform::ResourceForkPath, &Platform::FinderInfoSidecarPath}) {
      const std::string a = sidecar(PathToPosix(from)), b = sidecar(PathToPosix(to));
      if (Commit::TypeNoFollow(a) != File::kTypeFile) continue;
      if (!move(a, b)) return undo();
      moved.emplace_back(a, b);
    }
  }
  return move(from, to) || undo();
}

bool ConflictManager::DeleteWithRetry(const std::string& path) {
  if (path.empty()) return false;
  uint32_t type = Commit::TypeNoFollow(path);
  if (type == File::kTypeNone) return false;
  // A link is deleted as the link, whatever it points to.
  bool folder = type == File::kTypeDirectory;
  auto remove = [](const std::string& target, bool isFolder) {
    return Retry(
        deleteLimitMs,
        [&] { return isFolder ? File::RemoveDirectory(target.c_str()) : File::Delete(target.c_str()); },
        "Error deleting %s.  Will retry.  (%d attempt(s) in %dms)", "Failed to delete %s.  (%d attempt(s) in %dms)",
        target, nullptr);
  };
  if (!remove(path, folder)) return false;
  // Without their file the sidecars are of no use; one that stays is logged and left to the sweep.
  if (!folder)
    for (const auto sidecar : {&Platform::ResourceForkPath, &Platform::FinderInfoSidecarPath}) {
      const std::string side = sidecar(PathToPosix(path));
      if (Commit::TypeNoFollow(side) == File::kTypeFile) (void)remove(side, false);
    }
  return true;
}

}  // namespace Corvanta::Installer
