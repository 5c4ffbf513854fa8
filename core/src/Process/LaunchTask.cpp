// The task route: split arguments, an optional working folder, the exit status recorded.
#include "Corvanta/Error.h"
#include "Process/ProcessInternal.h"

namespace Corvanta::Process::Internal {

bool LaunchTask(const std::string& executable, const LaunchOptions& options, LaunchResult* result,
                const Platform::UserIdentity* runAs) {
  Platform::SpawnRequest request;
  request.path = executable.c_str();
  request.workingFolder = options.workingFolder;
  request.runAs = runAs;
  SplitArguments(&options, &request.arguments);
  Platform::SpawnedProcess started;
  if (int failed = Platform::Spawn(request, &started)) {
    Error::FailErrno(failed, Error::kCategoryFile, "LaunchEx - cannot start \"%s\"", executable.c_str());
    result->error.store(Error::kLaunchStartFailed);
    return false;
  }
  // Stored before StartMonitor, which puts the id into the monitor thread's name and resets both
  // id and state if no monitor can be made.
  result->processId.store(started.pid);
  result->state.store(kStateStarted);
  MonitorTarget target;
  target.pid = started.pid;
  // Without this flag the monitor still reaps the program but leaves exitStatus alone.
  target.recordExitStatus = true;
  // With options.wait set, this returns only once the watch has ended, by exit, time-out or
  // cancel.
  return StartMonitor(std::move(target), &options, result);
}

}  // namespace Corvanta::Process::Internal
