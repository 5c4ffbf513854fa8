// Starting programs: an argument vector handed straight to the kernel, never through a shell or a
// search of PATH, optionally as another (less privileged) user.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace Corvanta::Platform {

// The account a program is started as.
struct UserIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // supplementary groups; empty: the primary group only
  std::string name;           // empty when the account has no passwd entry
  std::string home;
};

enum class InvokingUser {
  kNone,          // not root, or root acting for nobody else (or for root)
  kFound,         // root acting for the user in *out
  kUnresolvable,  // root acting for someone whose identity cannot be worked out completely
};

// A process running as root on behalf of someone: sudo sets SUDO_UID and SUDO_GID, pkexec sets
// PKEXEC_UID (the group then comes from the passwd entry). Read at every call, so that tests can
// set the variables.
[[nodiscard]] InvokingUser FindInvokingUser(UserIdentity* out);

struct SpawnRequest {
  const char* path = nullptr;                // the executable, used as it stands
  std::vector<std::string> arguments;        // argv[1...]; argv[0] is the path
  const char* workingFolder = nullptr;       // null: the caller's
  bool captureOutput = false;                // standard output into a pipe read by the caller
  const UserIdentity* runAs = nullptr;       // null: the caller's own identity
};

struct SpawnedProcess {
  pid_t pid = -1;
  int output = -1;  // read end of the output pipe (close-on-exec), or -1
};

// 0 when the program runs, otherwise the errno value of what failed (the start of the program
// itself included, so a missing or non-executable file is reported here, not by the child).
// The child gets the default signal dispositions and an empty signal mask.
[[nodiscard]] int Spawn(const SpawnRequest& request, SpawnedProcess* out);

}  // namespace Corvanta::Platform
