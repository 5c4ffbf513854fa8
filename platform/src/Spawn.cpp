// posix_spawn for the usual case; fork + exec when the child must change its identity first,
// because posix_spawn cannot set user and groups.
#include "Corvanta/Platform/Spawn.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace Corvanta::Platform {
namespace {

std::vector<char*> ArgumentVector(const SpawnRequest& request) {
  std::vector<char*> argv;
  argv.reserve(request.arguments.size() + 2);
  argv.push_back(const_cast<char*>(request.path));
  for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// The environment of a program started as another user: its own HOME, USER and LOGNAME, and
// none of the variables that said a root process was acting for it.
std::vector<std::string> EnvironmentFor(const UserIdentity& user) {
  static const char* const kReplaced[] = {"HOME=", "USER=", "LOGNAME=", "SUDO_UID=", "SUDO_GID=",
                                          "SUDO_USER=", "SUDO_COMMAND=", "PKEXEC_UID="};
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    bool replaced = false;
    for (const char* prefix : kReplaced) replaced = replaced || std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
    if (!replaced) environment.emplace_back(*entry);
  }
  if (!user.home.empty()) environment.push_back("HOME=" + user.home);
  if (!user.name.empty()) {
    environment.push_back("USER=" + user.name);
    environment.push_back("LOGNAME=" + user.name);
  }
  return environment;
}

int SpawnDirect(const SpawnRequest& request, char* const* argv, int outputWrite, pid_t* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (int failed = posix_spawn_file_actions_init(&actions)) return failed;
  if (int failed = posix_spawnattr_init(&attributes)) {
    posix_spawn_file_actions_destroy(&actions);
    return failed;
  }
  int failed = 0;
  if (outputWrite >= 0) failed = posix_spawn_file_actions_adddup2(&actions, outputWrite, STDOUT_FILENO);
  if (!failed && request.workingFolder) failed = posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder);
  // The installer ignores SIGPIPE; its children must not inherit that.
  sigset_t defaults, mask;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigemptyset(&mask);
  if (!failed) failed = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (!failed) failed = posix_spawnattr_setsigmask(&attributes, &mask);
  if (!failed) failed = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (!failed) failed = posix_spawn(pid, request.path, &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return failed;
}

// Between fork and exec only async-signal-safe calls are made; everything is prepared before.
int SpawnAsUser(const SpawnRequest& request, char* const* argv, int outputWrite, pid_t* pid) {
  const UserIdentity& user = *request.runAs;
  std::vector<std::string> environment = EnvironmentFor(user);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<gid_t> groups = user.groups.empty() ? std::vector<gid_t>{user.gid} : user.groups;

  int report[2];  // the child writes its errno here when it cannot exec
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);  // no handler of ours may run in the child
  pid_t child = fork();
  if (child == 0) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &standard, nullptr);
    int failure = 0;
    if (outputWrite >= 0 && dup2(outputWrite, STDOUT_FILENO) < 0) failure = errno;
    // Groups first, then the group, then the user: once the user is changed the rest is denied.
    if (!failure && setgroups(groups.size(), groups.data()) != 0) failure = errno;
    if (!failure && setgid(user.gid) != 0) failure = errno;
    if (!failure && setuid(user.uid) != 0) failure = errno;
    if (!failure && user.uid != 0 && setuid(0) == 0) failure = EPERM;  // the drop must be final
    if (!failure && request.workingFolder && chdir(request.workingFolder) != 0) failure = errno;
    sigset_t none;
    sigemptyset(&none);
    if (!failure) sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!failure) execve(request.path, argv, envp.data());
    if (!failure) failure = errno;
    ssize_t ignored = write(report[1], &failure, sizeof failure);
    (void)ignored;
    _exit(127);
  }
  int forkError = child < 0 ? errno : 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  close(report[1]);
  if (forkError) {
    close(report[0]);
    return forkError;
  }
  int failure = 0;
  ssize_t got;
  do got = read(report[0], &failure, sizeof failure);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == ssize_t(sizeof failure)) {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return failure ? failure : ECHILD;
  }
  *pid = child;
  return 0;
}

}  // namespace

int Spawn(const SpawnRequest& request, SpawnedProcess* out) {
  if (!request.path || !*request.path || !out) return EINVAL;
  out->pid = -1;
  out->output = -1;
  int output[2] = {-1, -1};
  if (request.captureOutput && pipe2(output, O_CLOEXEC) != 0) return errno;
  std::vector<char*> argv = ArgumentVector(request);
  pid_t pid = -1;
  int failed = request.runAs ? SpawnAsUser(request, argv.data(), output[1], &pid)
                             : SpawnDirect(request, argv.data(), output[1], &pid);
  if (output[1] >= 0) close(output[1]);
  if (failed) {
    if (output[0] >= 0) close(output[0]);
    return failed;
  }
  out->pid = pid;
  out->output = output[0];
  return 0;
}

}  // namespace Corvanta::Platform
