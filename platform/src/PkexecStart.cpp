// pkexec asks the user when it starts a program and then runs it in a clean environment of its
// own choosing; its exit codes 126 (dismissed) and 127 (refused, or an error of its own) are all it
// tells about the rights, and they cannot be told apart from the program's own. So pkexec starts
// our helper, which writes one byte into a FIFO of ours before it becomes the program: pkexec
// ending without that byte is the refusal, and whatever ends after it is the program. The FIFO is
// named on the helper's command line, in a folder only we can reach, because the descriptors
// pkexec hands on are not ours to choose.
#include "PkexecStart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Corvanta/Platform/Spawn.h"

namespace Corvanta::Platform::Internal {
namespace {

constexpr int kExitDismissed = 126;
constexpr int kExitRefused = 127;
constexpr int kFallbackPollMs = 20;  // kernels without pidfd: the process is looked at this often

// The FIFO in a private folder (mkdtemp: new, ours, mode 0700), open for reading without
// blocking, so that the helper's open for writing succeeds at once. Removed on destruction.
class Handshake {
 public:
  ~Handshake() {
    if (fd >= 0) close(fd);
    if (!path.empty()) unlink(path.c_str());
    if (!folder.empty()) rmdir(folder.c_str());
  }

  int Open() {
    const char* base = std::getenv("TMPDIR");
    std::string root = base && base[0] == '/' ? base : "/tmp";  // pkexec changes the working folder
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    std::string pattern = root + "/corvanta-authorize-XXXXXX";
    if (!mkdtemp(pattern.data())) return errno;
    folder = pattern;
    std::string fifo = folder + "/granted";
    if (mkfifo(fifo.c_str(), 0600) != 0) return errno;
    path = fifo;
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd < 0 ? errno : 0;
  }

  // Reads what is there. False once every writer has gone and nothing is left.
  bool Drain() {
    char chunk[16];
    for (;;) {
      ssize_t got = read(fd, chunk, sizeof chunk);
      if (got > 0) {
        received.append(chunk, size_t(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      return got < 0;  // 0: end, EAGAIN: a writer is still there
    }
  }

  std::string folder, path;
  int fd = -1;
  std::string received;  // the byte, then the errno value of a failed exec
};

int OpenProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(syscall(SYS_pidfd_open, pid, 0));
#else
  return -1;
#endif
}

bool Ended(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int Reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// The answer once the helper has closed the FIFO: the byte alone means it became the program.
AuthorizationStatus AfterTheByte(const Handshake& handshake, const SpawnedProcess& started, int* output,
                                 pid_t* processId, int* error) {
  if (handshake.received.size() == 1) {
    *output = started.output;
    *processId = started.pid;
    return AuthorizationStatus::kGranted;
  }
  int failure = EPROTO;
  if (handshake.received.size() == 1 + sizeof failure)
    std::memcpy(&failure, handshake.received.data() + 1, sizeof failure);
  close(started.output);
  Reap(started.pid);
  *error = failure;
  return AuthorizationStatus::kFailed;
}

}  // namespace

AuthorizationStatus PkexecStart(const std::string& pkexecPath, const std::string& helper, const char* path,
                                const std::vector<std::string>& arguments, int* output, pid_t* processId, int* error) {
  Handshake handshake;
  if (int failed = handshake.Open()) {
    *error = failed;
    return AuthorizationStatus::kFailed;
  }
  SpawnRequest request;
  request.path = pkexecPath.c_str();
  request.captureOutput = true;
  request.arguments.reserve(arguments.size() + 3);
  request.arguments.push_back(helper);  // absolute, so pkexec does not search PATH
  request.arguments.push_back(handshake.path);
  request.arguments.emplace_back(path);
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  SpawnedProcess started;
  if (int failed = Spawn(request, &started)) {
    *error = failed;
    return AuthorizationStatus::kFailed;
  }

  // While the user decides, pkexec runs; nothing else happens here.
  int pidfd = OpenProcessDescriptor(started.pid);
  bool fifoOpen = true, outputOpen = true;
  for (;;) {
    pollfd waits[3] = {{fifoOpen ? handshake.fd : -1, POLLIN, 0},
                       {pidfd, POLLIN, 0},
                       {outputOpen ? started.output : -1, POLLIN, 0}};
    if (poll(waits, 3, pidfd >= 0 ? -1 : kFallbackPollMs) < 0 && errno != EINTR) {
      for (pollfd& wait : waits) wait.revents = 0;
      usleep(kFallbackPollMs * 1000);  // should poll ever fail, keep going without spinning
    }
    if (waits[2].revents) {
      // Nobody reads the output before the start; it must not fill up and stop pkexec.
      char chunk[4096];
      ssize_t got = read(started.output, chunk, sizeof chunk);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) outputOpen = false;
    }
    if (fifoOpen && waits[0].revents) {
      fifoOpen = handshake.Drain();
      if (!fifoOpen && !handshake.received.empty()) break;  // the helper is done with the FIFO
    }
    bool ended = pidfd >= 0 ? waits[1].revents != 0 : Ended(started.pid);
    if (ended) {
      if (fifoOpen) handshake.Drain();
      if (!handshake.received.empty()) break;  // granted, and the program has ended already
      if (pidfd >= 0) close(pidfd);
      close(started.output);  // not drained: a process pkexec left behind may keep it open
      int status = Reap(started.pid);
      int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (code == kExitDismissed) return AuthorizationStatus::kCancelled;
      if (code == kExitRefused) return AuthorizationStatus::kDenied;
      *error = EPROTO;  // pkexec or the helper ended before the program started
      return AuthorizationStatus::kFailed;
    }
  }
  if (pidfd >= 0) close(pidfd);
  return AfterTheByte(handshake, started, output, processId, error);
}

}  // namespace Corvanta::Platform::Internal
