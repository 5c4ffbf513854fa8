// Picks the program and the route.
#include <unistd.h>

#include <cstring>

#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/String.h"
#include "Process/ProcessInternal.h"

namespace Corvanta::Process {
namespace {
bool Refuse(LaunchResult* result, int32_t error) {
  result->error.store(error);
  return false;
}
}  // namespace

bool LaunchEx(const char* path, const LaunchOptions* options, LaunchResult* result) {
  LaunchResult local;  // stands in for a missing result, so the program is still watched and reaped
  LaunchResult* target = result ? result : &local;
  // A result used again: its earlier watch ends here. The new one starts uncancelled, also when the
  // earlier watch was stopped before (its cancel flag would end the new watch at once).
  if (target->link || target->monitor) StopMonitor(target);
  target->cancel.store(0);
  target->state.store(kStateNotStarted);
  target->error.store(Error::kLaunchNoError);
  if (!path) return Refuse(target, Error::kLaunchNoProgram);
  size_t length = std::strlen(path);
  if (length > kMaxPathLength) {
    Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                "LaunchEx - the path (%zu characters) is longer than %zu characters", length, kMaxPathLength);
    return Refuse(target, Error::kLaunchNoProgram);
  }
  char copy[kMaxPathLength + 1];
  String::CopyPathUnixSeparators(path, copy, sizeof copy);

  std::string executable;
  switch (File::GetFileType(copy)) {
    case 2:
      if (!Internal::BundleExecutable(copy, &executable)) return Refuse(target, Error::kLaunchNoProgram);
      break;
    case 1:
      executable = copy;
      break;
    default:
      return Refuse(target, Error::kLaunchNoProgram);
  }

  // Running as root for a user, programs are started as that user unless rights are asked for.
  Platform::UserIdentity user;
  Platform::InvokingUser invoking = Platform::FindInvokingUser(&user);
  bool administrator = options && (options->privilegeMode == kPrivilegeAdministrator ||
                                   (options->privilegeMode == 0 && geteuid() == 0 &&
                                    invoking == Platform::InvokingUser::kNone));
  if (administrator) return Internal::LaunchPrivileged(executable, *options, target);
  if (invoking == Platform::InvokingUser::kUnresolvable) {
    Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                "LaunchEx - running as root for a user whose identity is incomplete; \"%s\" is not started",
                executable.c_str());
    return Refuse(target, Error::kLaunchStartFailed);
  }
  const Platform::UserIdentity* runAs = invoking == Platform::InvokingUser::kFound ? &user : nullptr;
  if (options && (options->routeFlags & kRouteTask)) return Internal::LaunchTask(executable, *options, target, runAs);
  return Internal::LaunchApplication(executable, options, target, runAs);
}

}  // namespace Corvanta::Process
