// Starting a program with administrator rights.
//
// A provider makes authorisations; one authorisation asks for the administrator right (the user
// may be asked, may refuse or may cancel) and starts programs with it. The system's provider uses
// pkexec; tests install a scripted one.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace Corvanta::Platform {

enum class AuthorizationStatus {
  kGranted,
  kDenied,     // the rights were refused, or there is no way to get them
  kCancelled,  // the user dismissed the request
  kFailed,     // anything else went wrong
};

class Authorization {
 public:
  virtual ~Authorization() = default;  // gives the rights back
  virtual AuthorizationStatus CopyAdminRights() = 0;
  // Starts path (absolute) with the arguments (argv[1...]) and administrator rights. On success
  // *output is the read end of the program's standard output (close-on-exec; the caller drains
  // and closes it) and *processId the process to wait for, or -1 when it is not known.
  // 0 or an errno value.
  virtual int ExecuteWithPrivileges(const char* path, const std::vector<std::string>& arguments, int* output,
                                    pid_t* processId) = 0;
};

class AuthorizationProvider {
 public:
  virtual ~AuthorizationProvider() = default;
  // Null when no authorisation can be made.
  virtual std::unique_ptr<Authorization> Create() = 0;
};

// The installed provider (the system's unless a test has installed another).
AuthorizationProvider& GetAuthorizationProvider();
// Null restores the system's provider. The provider must outlive its use.
void SetAuthorizationProvider(AuthorizationProvider* provider);

// The system's provider: as root the rights are there already and programs start directly;
// otherwise pkexec asks the user when the program starts, and without pkexec the answer is denied.
AuthorizationProvider& SystemAuthorizationProvider();
// Where pkexec is, or "". Only the system folders are searched, never PATH.
std::string FindPkexec();

}  // namespace Corvanta::Platform
