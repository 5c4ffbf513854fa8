// The monitor thread: blocks in poll on the process (a pidfd), the output pipe and the cancel
// event, with the time-out as poll's limit, so it uses next to no processor while the program runs
// (while watching it wakes a few times a second to look at the result's cancel flag).
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "Corvanta/Error.h"
#include "Corvanta/System.h"
#include "Corvanta/Thread.h"
#include "Corvanta/Time.h"
#include "Process/ProcessInternal.h"

namespace Corvanta::Process::Internal {
namespace {

constexpr int kInstancePollMs = 100;   // a reused instance is only known from the process table
constexpr int kFallbackPollMs = 20;    // kernels without pidfd: waitpid is asked at this pace
// The launcher may end a watch by setting the result's cancel flag alone (StopMonitor also wakes the
// monitor at once): while watching, the flag is looked at this often.
constexpr int kCancelPollMs = 50;

// Through syscall: the C library's declaration is not usable from C++ everywhere.
int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(syscall(SYS_pidfd_open, pid, 0));
#else
  return -1;
#endif
}

}  // namespace

struct MonitorRecord {
  MonitorTarget target;
  MonitorLink* link = nullptr;
  uint64_t timeout = 0;
  CompletionCallback callback = nullptr;
  uintptr_t argument = 0;
  bool abandoned = false;  // no program came: the thread only frees what it has
};

namespace {

// Still watching? Ends the watch on a cancel or a passed time-out. Called with the link locked.
bool KeepWatching(MonitorLink* link, uint64_t start, uint64_t timeout) {
  LaunchResult* result = link->result;
  if (!result || link->watchEnded) return false;
  if (result->cancel.load()) {
    result->error.store(Error::kLaunchCancelled);
    link->EndWatchLocked();
    return false;
  }
  if (timeout && Time::GetElapsedNs() - start >= timeout) {
    result->error.store(Error::kLaunchTimedOut);
    link->EndWatchLocked();
    return false;
  }
  return true;
}

int ExitStatusOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return WTERMSIG(status);
  return -1;
}

uintptr_t MonitorThread(uintptr_t opaque) {
  MonitorRecord* record = reinterpret_cast<MonitorRecord*>(opaque);
  MonitorTarget& target = record->target;
  MonitorLink* link = record->link;
  if (record->abandoned) {
    MonitorLink::Release(link);
    delete record;
    return 0;
  }
  const uint64_t start = Time::GetElapsedNs();
  const bool watchInstance = !target.runningInstance.empty();
  // The program's end is what counts: its output may stay open in a process it left behind. Only
  // a program whose process is not known is followed through its output.
  const bool followOutput = target.pid <= 0 && !watchInstance;
  int pidfd = target.pid > 0 ? OpenProcessDescriptor(target.pid) : -1;
  bool processDone = followOutput && target.output < 0;
  bool statusKnown = false;
  int status = 0;
  bool watching = true;

  for (;;) {
    if (watching) {
      std::lock_guard<std::mutex> hold(link->mutex);
      watching = KeepWatching(link, start, record->timeout);
    }
    // A gone instance needs no reaping: once nobody waits for it, there is nothing left to do.
    if (watchInstance && !watching && !record->callback) break;
    if (processDone) break;

    int limit = -1;
    if (watching && record->timeout) {
      uint64_t elapsed = Time::GetElapsedNs() - start;
      uint64_t left = record->timeout > elapsed ? record->timeout - elapsed : 0;
      uint64_t ms = (left + 999999) / 1000000;
      limit = ms > 0x7FFFFFFF ? 0x7FFFFFFF : int(ms);
    }
    if (watching) limit = limit < 0 || limit > kCancelPollMs ? kCancelPollMs : limit;
    if (!processDone && (watchInstance || pidfd < 0)) {
      int pace = watchInstance ? kInstancePollMs : kFallbackPollMs;
      limit = limit < 0 || limit > pace ? pace : limit;
    }
    pollfd waits[3];
    nfds_t count = 0;
    waits[count++] = {link->wake, POLLIN, 0};
    int processSlot = -1, outputSlot = -1;
    if (!processDone && pidfd >= 0) {
      processSlot = int(count);
      waits[count++] = {pidfd, POLLIN, 0};
    }
    if (target.output >= 0) {
      outputSlot = int(count);
      waits[count++] = {target.output, POLLIN, 0};
    }
    if (poll(waits, count, limit) < 0 && errno != EINTR) {
      for (nfds_t i = 0; i < count; ++i) waits[i].revents = 0;
      usleep(kFallbackPollMs * 1000);  // should poll ever fail, keep going without spinning
    }

    if (waits[0].revents & POLLIN) {
      eventfd_t ignored;
      eventfd_read(link->wake, &ignored);
    }
    if (outputSlot >= 0 && waits[outputSlot].revents) {
      char chunk[4096];  // the program's output is not kept
      ssize_t got = read(target.output, chunk, sizeof chunk);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
        close(target.output);
        target.output = -1;
        if (followOutput) processDone = true;
      }
    }
    if (!processDone && target.pid > 0 && (pidfd < 0 || waits[processSlot].revents)) {
      pid_t reaped = waitpid(target.pid, &status, WNOHANG);
      if (reaped == target.pid) {
        processDone = statusKnown = true;
      } else if (reaped < 0 && errno == ECHILD) {
        processDone = true;  // reaped elsewhere (SIGCHLD ignored): the end is all we learn
      }
    }
    if (watchInstance && !processDone &&
        !System::FindRunningProcessOfUser(target.runningInstance.c_str(), 0, target.instanceUser))
      processDone = true;
  }

  bool finished = false;
  {
    std::lock_guard<std::mutex> hold(link->mutex);
    if (watching && link->result && !link->watchEnded && processDone) {
      if (target.recordExitStatus && statusKnown) link->result->exitStatus.store(ExitStatusOf(status));
      link->result->state.store(kStateFinished);
      finished = true;
    }
  }
  if (record->callback && processDone) record->callback(record->argument);
  {
    std::lock_guard<std::mutex> hold(link->mutex);
    if (!link->watchEnded) link->EndWatchLocked();
  }
  if (pidfd >= 0) close(pidfd);
  if (target.output >= 0) close(target.output);
  MonitorLink::Release(link);
  delete record;
  return finished ? 1 : 0;
}

}  // namespace

MonitorRecord* PrepareMonitor(const LaunchOptions* options, LaunchResult* result) {
  MonitorLink* link = new MonitorLink;
  link->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  link->result = result;
  MonitorRecord* record = new MonitorRecord;
  record->link = link;
  if (options) {
    record->timeout = options->timeout;
    record->callback = options->callback;
    record->argument = options->callbackArgument;
  }
  char name[64];
  std::snprintf(name, sizeof name, "Process Monitor Thread (PID: %d)", int(result->processId.load()));
  // Held, so that it learns what to watch before it looks.
  if (link->wake < 0 || !Thread::Create(MonitorThread, reinterpret_cast<uintptr_t>(record), &result->monitor, name,
                                        Thread::kCreateHeld, 0)) {
    delete record;
    result->monitor = nullptr;
    MonitorLink::Release(link);
    MonitorLink::Release(link);
    return nullptr;
  }
  result->link = link;
  return record;
}

void StartPrepared(MonitorRecord* record, MonitorTarget target, const LaunchOptions* options, LaunchResult* result) {
  MonitorLink* link = record->link;
  record->target = std::move(target);
  (void)Thread::Resume(result->monitor);  // made held by PrepareMonitor, resumed only here
  if (options && options->wait) {
    std::unique_lock<std::mutex> hold(link->mutex);
    link->ended.wait(hold, [link] { return link->watchEnded; });
  }
}

void AbandonPrepared(MonitorRecord* record, LaunchResult* result) {
  record->abandoned = true;
  {
    std::lock_guard<std::mutex> hold(record->link->mutex);
    record->link->result = nullptr;
    record->link->EndWatchLocked();
  }
  MonitorLink::Release(record->link);  // the result's reference
  result->link = nullptr;
  Thread::Handle* thread = result->monitor;
  result->monitor = nullptr;
  (void)Thread::Resume(thread);
  Thread::Join(thread);
  Thread::Release(thread);
}

bool StartMonitor(MonitorTarget target, const LaunchOptions* options, LaunchResult* result) {
  MonitorRecord* record = PrepareMonitor(options, result);
  if (record) {
    StartPrepared(record, std::move(target), options, result);
    return true;
  }
  // Unwatched, the program would be left to run and never be reaped: it is stopped instead.
  if (target.output >= 0) close(target.output);
  if (target.pid > 0 && (kill(target.pid, SIGKILL) == 0 || errno == ESRCH)) {
    int status;
    while (waitpid(target.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  Error::FailErrno(EAGAIN, Error::kCategoryFile, "LaunchEx - cannot start a monitor thread; the program was stopped");
  result->state.store(kStateNotStarted);
  result->processId.store(-1);
  result->error.store(Error::kLaunchStartFailed);
  return false;
}

}  // namespace Corvanta::Process::Internal
