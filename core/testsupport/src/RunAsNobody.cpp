// The unprivileged child of permission tests.
#include "Corvanta/Test/RunAsNobody.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Corvanta::Test {

// Forks a child that gives up root before it runs body, and hands body's result back through the
// exit status.
int RunAsNobody(const std::function<int()>& body) {
  if (::geteuid() != 0) return -1;
  struct passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return -1;
  uid_t uid = nobody->pw_uid;
  gid_t gid = nobody->pw_gid;
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // Groups and gid go first, because after setuid the process may no longer change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
  // Just the low 8 bits survive, so an answer of 256 arrives as 0.
  return WEXITSTATUS(status);
}

}  // namespace Corvanta::Test
