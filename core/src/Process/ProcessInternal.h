// Pieces shared by the launch routes and the monitor.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

#include "Corvanta/Platform/Spawn.h"
#include "Corvanta/Process.h"

namespace Corvanta::Process {

// Between a result and its monitor thread. The monitor writes into the result only while it is
// linked and the watch has not ended; StopMonitor unlinks it, after which the monitor may go on
// (to reap the program or to run the callback) without touching the result.
struct MonitorLink {
  std::mutex mutex;
  std::condition_variable ended;
  LaunchResult* result = nullptr;
  bool watchEnded = false;
  int wake = -1;  // eventfd: wakes the monitor when the watch is cancelled
  std::atomic<int32_t> references{2};

  void EndWatchLocked() {
    watchEnded = true;
    ended.notify_all();
  }
  void Wake();
  static void Release(MonitorLink* link);
};

namespace Internal {

// What a monitor waits for: the process to end (and be reaped), the output pipe to reach its end,
// or, for an instance that was already running, its disappearance from the process table.
struct MonitorTarget {
  pid_t pid = -1;
  int output = -1;
  bool recordExitStatus = false;
  std::string runningInstance;
  uint32_t instanceUser = 0;  // the user whose programs count as that instance
};

// Takes over the target's descriptors. With the wait flag, returns when the watch has ended.
// Without a monitor thread the program is stopped and reaped, and the result says kLaunchStartFailed.
[[nodiscard]] bool StartMonitor(MonitorTarget target, const LaunchOptions* options, LaunchResult* result);

// For a program that cannot be stopped once it runs (it may run with rights the launcher lacks):
// the monitor is made first, waiting, and then given its program or told that none came. Null
// when no monitor thread could be made (nothing is linked to the result then).
struct MonitorRecord;
MonitorRecord* PrepareMonitor(const LaunchOptions* options, LaunchResult* result);
void StartPrepared(MonitorRecord* monitor, MonitorTarget target, const LaunchOptions* options, LaunchResult* result);
void AbandonPrepared(MonitorRecord* monitor, LaunchResult* result);

bool LaunchPrivileged(const std::string& executable, const LaunchOptions& options, LaunchResult* result);
bool LaunchTask(const std::string& executable, const LaunchOptions& options, LaunchResult* result,
                const Platform::UserIdentity* runAs);
bool LaunchApplication(const std::string& executable, const LaunchOptions* options, LaunchResult* result,
                       const Platform::UserIdentity* runAs);

// The executable of a bundle folder: CFBundleExecutable of Contents/Info.plist, else the bundle's
// name without ".app", inside Contents/MacOS. False when that is not a file.
bool BundleExecutable(const std::string& bundle, std::string* out);

}  // namespace Internal
}  // namespace Corvanta::Process
