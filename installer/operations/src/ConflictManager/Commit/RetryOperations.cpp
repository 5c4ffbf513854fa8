// MoveWithRetry and DeleteWithRetry: a move or deletion that another program may briefly block
// (an indexer, a virus scanner, a file manager) is tried again for a time that grows with the
// amount of data the install has written.
//
// A file's resource fork and Finder information may lie in sidecar files beside it (".<name>.rsrc",
// ".<name>.finderinfo"); they belong to the name and go where it goes. A move takes the sidecars
// first and the object last, so the object's own place tells whether a move cut short by a crash
// is done, and doing it again takes whatever sidecar was left. A deletion takes the sidecars
// first, so no sidecar outlives its object.
#include <dirent.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "ConflictManager/Commit/CommitInternal.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/Test/ConflictManagerTesting.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Lock.h"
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

// The loop both operations share; describe gives the path text of the log lines. An attempt that
// sets *giveUp ends the loop.
bool Retry(std::atomic<uint32_t>& limitStore, const std::function<bool()>& attempt, const char* retryFormat,
           const char* failFormat, const std::string& first, const std::string* second, const bool* giveUp = nullptr) {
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
    if (attempts == kMaxAttempts || NowMs() - start > limit || (giveUp && *giveUp)) break;
    log(retryFormat);
    Commit::GetRetrySleep()(pause);
    pause += kPauseStepMs;
    if (attempt()) return true;
    ++attempts;
  }
  log(failFormat);
  return false;
}

// Sidecars exist only as plain files; a name of another kind there is not one of ours.
bool IsSidecar(const std::string& posix) {
  struct stat st;
  return ::lstat(posix.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// *stuck: a sidecar went ahead and could not come back, so the object and its sidecar now lie
// at the two names. Another attempt would take that sidecar for a leftover; the commit's
// settling or the next run's recovery brings it back to its object.
bool MoveWithSidecars(const std::string& from, const std::string& to, bool* stuck) {
  // A move never replaces; with the name taken there is nothing to do.
  if (Commit::Exists(to)) return false;
  const std::string folder = Commit::ParentOf(PathToPosix(from));
  if (folder == Commit::ParentOf(PathToPosix(to)) && Commit::IsSidecarFree(folder))
    return File::Move(from.c_str(), to.c_str());
  const auto fromSidecars = Platform::SidecarPaths(PathToPosix(from));
  const auto toSidecars = Platform::SidecarPaths(PathToPosix(to));
  std::array<bool, fromSidecars.size()> took{};
  bool ok = true;
  for (size_t i = 0; i < fromSidecars.size() && ok; ++i) {
    // A sidecar at the free name belongs to no object there: a move cut short left it, and the
    // commit has given it back to its object if that still exists. The object that takes the
    // name takes it whole, with its own sidecars or none.
    if (IsSidecar(toSidecars[i])) ok = File::Delete(toSidecars[i].c_str());
    if (ok && IsSidecar(fromSidecars[i])) ok = took[i] = File::Move(fromSidecars[i].c_str(), toSidecars[i].c_str());
  }
  if (ok && File::Move(from.c_str(), to.c_str())) return true;
  // The object stays: so do its sidecars.
  for (size_t i = 0; i < took.size(); ++i)
    if (took[i] && !File::Move(toSidecars[i].c_str(), fromSidecars[i].c_str())) *stuck = true;
  return false;
}

bool DeleteSidecars(const std::string& path) {
  for (const std::string& sidecar : Platform::SidecarPaths(PathToPosix(path)))
    if (IsSidecar(sidecar) && !File::Delete(sidecar.c_str())) return false;
  return true;
}

}  // namespace

bool Commit::SettleSidecars(const std::string& from, const std::string& to) {
  if (Exists(to) || !Exists(from)) return true;
  const auto fromSidecars = Platform::SidecarPaths(PathToPosix(from));
  const auto toSidecars = Platform::SidecarPaths(PathToPosix(to));
  bool ok = true;
  for (size_t i = 0; i < fromSidecars.size(); ++i)
    if (IsSidecar(toSidecars[i]) && !IsSidecar(fromSidecars[i]))
      ok = File::Move(toSidecars[i].c_str(), fromSidecars[i].c_str()) && ok;
  return ok;
}

namespace {

Lock::Mutex sidecarFreeLock;
std::unordered_set<std::string> sidecarFree GUARDED_BY(sidecarFreeLock);

bool HoldsHiddenName(const std::string& posixFolder) {
  DIR* folder = ::opendir(posixFolder.c_str());
  if (!folder) return true;  // unknown: looked up move by move
  bool hidden = false;
  while (const dirent* entry = ::readdir(folder)) {
    const char* name = entry->d_name;
    if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
      hidden = true;
      break;
    }
  }
  ::closedir(folder);
  return hidden;
}

}  // namespace

Commit::SidecarFreeFolders::SidecarFreeFolders(const std::vector<std::string>& folders) {
  std::unordered_set<std::string> listed, free;
  for (const std::string& folder : folders) {
    const std::string posix = PathToPosix(folder);
    if (!listed.insert(posix).second) continue;
    if (!HoldsHiddenName(posix)) free.insert(posix);
  }
  Lock::ScopedLock hold(sidecarFreeLock);
  sidecarFree = std::move(free);
}

Commit::SidecarFreeFolders::~SidecarFreeFolders() {
  Lock::ScopedLock hold(sidecarFreeLock);
  sidecarFree.clear();
}

bool Commit::IsSidecarFree(const std::string& posixFolder) {
  Lock::ScopedLock hold(sidecarFreeLock);
  return sidecarFree.count(posixFolder) != 0;
}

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

bool ConflictManager::MoveWithRetry(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty() || !Commit::Exists(from)) return false;
  bool stuck = false;
  return Retry(
      moveLimitMs, [&] { return MoveWithSidecars(from, to, &stuck); },
      "Error moving %s to %s.  Will retry.  (%d attempt(s) in %dms)", "Failed to move %s to %s.  (%d attempt(s) in %dms)",
      from, &to, &stuck);
}

bool ConflictManager::DeleteWithRetry(const std::string& path) {
  if (path.empty()) return false;
  uint32_t type = Commit::TypeNoFollow(path);
  if (type == File::kTypeNone) return false;
  // A link is deleted as the link, whatever it points to.
  bool folder = type == File::kTypeDirectory;
  return Retry(
      deleteLimitMs,
      [&] { return DeleteSidecars(path) && (folder ? File::RemoveDirectory(path.c_str()) : File::Delete(path.c_str())); },
      "Error deleting %s.  Will retry.  (%d attempt(s) in %dms)", "Failed to delete %s.  (%d attempt(s) in %dms)", path,
      nullptr);
}

}  // namespace Corvanta::Installer
