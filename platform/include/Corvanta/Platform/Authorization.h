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
  // Asks for the right. A provider that learns the answer only when the program starts (pkexec)
  // answers kGranted here when asking is possible at all, and the real answer comes from
  // ExecuteWithPrivileges.
  [[nodiscard]] virtual AuthorizationStatus CopyAdminRights() = 0;
  // Starts path (absolute) with the arguments (argv[1...]) and administrator rights, and returns
  // once it is known whether the program runs. kGranted: it does; *output is the read end of its
  // standard output (close-on-exec; the caller drains and closes it) and *processId the process
  // to wait for, or -1 when it is not known. kDenied or kCancelled: the rights were refused when
  // the program was to start, and nothing runs. kFailed: nothing runs, *error says why (an errno
  // value).
  [[nodiscard]] virtual AuthorizationStatus ExecuteWithPrivileges(const char* path, const std::vector<std::string>& arguments,
                                                    int* output, pid_t* processId, int* error) = 0;
};

class AuthorizationProvider {
 public:
  virtual ~AuthorizationProvider() = default;
  // Null when no authorisation can be made.
  [[nodiscard]] virtual std::unique_ptr<Authorization> Create() = 0;
};

// The installed provider (the system's unless a test has installed another).
AuthorizationProvider& GetAuthorizationProvider();
// Null restores the system's provider. The provider must outlive its use.
void SetAuthorizationProvider(AuthorizationProvider* provider);

// The system's provider: as root the rights are there already and programs start directly;
// otherwise pkexec asks the user when the program starts, and without pkexec the answer is denied.
// pkexec starts the helper "corvanta-authorize", which reports that the rights were granted and
// then becomes the program.
AuthorizationProvider& SystemAuthorizationProvider();
// Where pkexec is, or "". Only the system folders are searched, never PATH.
std::string FindPkexec();
// The helper: the configured one, else "corvanta-authorize" beside the running program. "" when
// there is none (or the configured one is no executable file).
std::string FindAuthorizationHelper();
// Configures the helper's path; null or "" returns to the one beside the running program.
void SetAuthorizationHelper(const char* path);

}  // namespace Corvanta::Platform
