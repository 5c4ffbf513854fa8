/*
 * Lifts the process's soft limit on open files to its hard limit, which a process may do without
 * privileges.
 */
#include <sys/resource.h>

#include "Corvanta/Frontend/Window/ApplicationDelegate.h"

namespace Corvanta::Frontend::Window {

bool RaiseOpenFilesLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur == limit.rlim_max) return true;
  limit.rlim_cur = limit.rlim_max;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace Corvanta::Frontend::Window
