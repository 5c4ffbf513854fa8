// The administrator route: the authorisation provider asks for the right and starts the program.
#include <climits>
#include <cstdlib>

#include "Corvanta/Error.h"
#include "Corvanta/Platform/Authorization.h"
#include "Process/ProcessInternal.h"

namespace Corvanta::Process::Internal {

bool LaunchPrivileged(const std::string& executable, const LaunchOptions& options, LaunchResult* result) {
  // The authorisation gives its rights back on every way out.
  std::unique_ptr<Platform::Authorization> authorization = Platform::GetAuthorizationProvider().Create();
  if (!authorization) {
    result->error.store(Error::kLaunchStartFailed);
    return false;
  }
  switch (authorization->CopyAdminRights()) {
    case Platform::AuthorizationStatus::kGranted:
      break;
    case Platform::AuthorizationStatus::kDenied:
    case Platform::AuthorizationStatus::kCancelled:
      result->error.store(Error::kLaunchDenied);
      return false;
    default:
      result->error.store(Error::kLaunchStartFailed);
      return false;
  }
  std::vector<std::string> arguments;
  SplitArguments(&options, &arguments);
  if (arguments.size() > kMaxPrivilegedArguments) {
    result->error.store(Error::kLaunchArguments);
    return false;
  }
  // An absolute path, so that no helper in between searches for the program.
  char absolute[PATH_MAX];
  if (!realpath(executable.c_str(), absolute)) {
    Error::FailErrno(errno, Error::kCategoryFile, "LaunchEx - cannot resolve \"%s\"", executable.c_str());
    result->error.store(Error::kLaunchStartFailed);
    return false;
  }
  // Once it runs with the rights, the program may be out of the launcher's reach: its monitor is
  // made before it starts.
  MonitorRecord* monitor = PrepareMonitor(&options, result);
  if (!monitor) {
    Error::FailErrno(EAGAIN, Error::kCategoryFile, "LaunchEx - cannot start a monitor thread; \"%s\" is not started",
                     absolute);
    result->error.store(Error::kLaunchStartFailed);
    return false;
  }
  int output = -1, failure = 0;
  pid_t processId = -1;
  switch (authorization->ExecuteWithPrivileges(absolute, arguments, &output, &processId, &failure)) {
    case Platform::AuthorizationStatus::kGranted:
      break;
    case Platform::AuthorizationStatus::kDenied:
    case Platform::AuthorizationStatus::kCancelled:
      // Refused when the program was to start (pkexec asks only then).
      AbandonPrepared(monitor, result);
      result->error.store(Error::kLaunchDenied);
      return false;
    default:
      AbandonPrepared(monitor, result);
      Error::FailErrno(failure ? failure : EPERM, Error::kCategoryFile,
                       "LaunchEx - cannot start \"%s\" with administrator rights", absolute);
      result->error.store(Error::kLaunchStartFailed);
      return false;
  }
  result->state.store(kStateStarted);
  MonitorTarget target;
  target.pid = processId;
  target.output = output;
  StartPrepared(monitor, std::move(target), &options, result);
  return true;
}

}  // namespace Corvanta::Process::Internal
