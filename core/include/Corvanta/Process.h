// Starting another program (an application bundle or a plain executable) and watching it on a
// monitor thread of its own until it ends, the watch is cancelled or a time-out passes.
//
// Routes: the application route (the usual one), the task route (route flag bit 0: a working
// folder and split arguments) and the administrator route (privilege mode 2, or 0 while running as
// root for nobody else). Every route starts the program with an argument vector, never through a
// shell. While the installer runs as root on behalf of a user (sudo, pkexec), the application and
// task routes start programs as that user.
//
// The monitor reaps its program with waitpid on that program's id: the process must neither ignore
// SIGCHLD nor reap children it did not start itself (waitpid(-1, ...)).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Text.h"

namespace Corvanta::Thread {
struct Handle;
}

namespace Corvanta::Process {

// Runs on the monitor thread once the program has ended; the value is ignored. When one is given
// the monitor follows the program to its end whatever happens to the watch, so it runs exactly
// once per started program.
using CompletionCallback = uint32_t (*)(uintptr_t argument);

constexpr uint32_t kRouteTask = 0x1;

constexpr int32_t kPrivilegeAdministrator = 2;  // 0: only when running as root; others: never

enum State : int32_t {
  kStateFinished = 0,
  kStateStarted = 1,
  kStateNotStarted = 2,
};

constexpr size_t kMaxPathLength = 1023;         // longer paths are refused, never cut
constexpr size_t kMaxPrivilegedArguments = 49;

struct LaunchOptions {
  std::vector<Text::String> arguments;     // one entry may hold several, separated by "\n"
  const char* workingFolder = nullptr;     // task route only
  int32_t privilegeMode = 0;
  uint8_t wait = 0;                        // return only when the watch has ended
  uint8_t reuse = 0;                       // an instance that already runs may take the request
  uint64_t timeout = 0;                    // nanoseconds of monotonic time; 0: none
  CompletionCallback callback = nullptr;
  uintptr_t callbackArgument = 0;
  uint32_t routeFlags = 0;
};

struct MonitorLink;  // shared by a result and its monitor thread while the watch lasts

// Owned by the caller; the monitor thread writes into it while it watches. Destroying a result
// whose watch still runs ends the watch first (as StopMonitor does).
struct LaunchResult {
  LaunchResult() = default;
  ~LaunchResult();
  LaunchResult(const LaunchResult&) = delete;
  LaunchResult& operator=(const LaunchResult&) = delete;

  std::atomic<int32_t> state{-1};
  std::atomic<int32_t> error{-1};       // an Error::LaunchCode
  std::atomic<int32_t> processId{-1};   // not learnt on the administrator route
  std::atomic<int32_t> exitStatus{-1};  // task route only: the exit code, or the signal that ended it
  std::atomic<uint8_t> cancel{0};
  Thread::Handle* monitor = nullptr;    // null when no monitor was started
  MonitorLink* link = nullptr;
};

[[nodiscard]] bool Launch(const char* path, CompletionCallback callback, uintptr_t argument, uint8_t reuse, int32_t* processId);
// arguments: null, or arguments separated by runs of "\n".
[[nodiscard]] bool LaunchWithArguments(const char* path, const char* arguments, CompletionCallback callback, uintptr_t argument,
                         uint8_t reuse, int32_t* processId, uint8_t wait);
// path: '\' or '/' separators; options and result may be null. A program that cannot be watched
// (no monitor thread) is not left running: the launch fails with kLaunchStartFailed.
[[nodiscard]] bool LaunchEx(const char* path, const LaunchOptions* options, LaunchResult* result);
// Sets the cancel flag and ends the watch: a running watch reports kLaunchCancelled and leaves the
// state at 1. A monitor that must still reap the program or run its callback goes on without the
// result.
void StopMonitor(LaunchResult* result);

// Every non-empty piece of every entry cut at runs of "\n", in order.
void SplitArguments(const LaunchOptions* options, std::vector<std::string>* out);

}  // namespace Corvanta::Process
