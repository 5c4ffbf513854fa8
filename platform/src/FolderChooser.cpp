// The desktop's folder chooser: zenity, started with its output captured and read by the caller's
// loop without waiting, so that the window goes on drawing while the user chooses.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Corvanta/Platform/Desktop.h"
#include "Corvanta/Platform/Spawn.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"
#include "DesktopInternal.h"
#include "SystemPrograms.h"

namespace Corvanta::Platform {
namespace {

// zenity writes one path and a line feed; more than this is no path.
constexpr size_t kMaxOutputBytes = 64 * 1024;
// How long a chooser closed by its owner may take to end before it is killed.
constexpr int32_t kCloseWaitMs = 500;

std::mutex makerMutex;
Testing::FolderChooserMaker testMaker;  // guarded by makerMutex

class ZenityChooser final : public FolderChooser {
 public:
  ZenityChooser(pid_t pid, int output) : pid_(pid), output_(output) {}
  ~ZenityChooser() override {
    if (output_ >= 0) close(output_);
    if (pid_ > 0) Close();
  }

  State Poll() override {
    if (state_ != State::kOpen) return state_;
    Drain();
    int status = 0;
    pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == 0) return state_;
    if (ended < 0 && errno == EINTR) return state_;
    pid_ = -1;
    Drain();  // what it wrote just before it ended
    state_ = Answer(ended > 0, status);
    return state_;
  }
  const std::string& Folder() const override { return folder_; }

 private:
  void Drain() {
    char bytes[4096];
    while (output_ >= 0) {
      ssize_t count = read(output_, bytes, sizeof bytes);
      if (count > 0) {
        if (text_.size() + size_t(count) > kMaxOutputBytes) {
          overflow_ = true;
          continue;  // read on, so that the chooser never blocks on a full pipe
        }
        text_.append(bytes, size_t(count));
        continue;
      }
      if (count < 0 && errno == EINTR) continue;
      if (count == 0) {
        close(output_);
        output_ = -1;
      }
      return;  // EAGAIN: nothing more yet
    }
  }

  State Answer(bool reaped, int status) {
    if (!reaped) {
      fprintf(stderr, "ChooseFolder - cannot wait for zenity: %s\n", strerror(errno));
      return State::kCancelled;
    }
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
      fprintf(stderr, "ChooseFolder - zenity failed (status %d)\n", status);
      return State::kCancelled;
    }
    if (WEXITSTATUS(status) == 1) return State::kCancelled;  // the user closed it
    if (!text_.empty() && text_.back() == '\n') text_.pop_back();
    if (overflow_ || text_.empty() || text_.find('\0') != std::string::npos) {
      fprintf(stderr, "ChooseFolder - zenity answered no folder\n");
      return State::kCancelled;
    }
    folder_ = text_;
    return State::kChosen;
  }

  void Close() {
    kill(pid_, SIGTERM);
    for (int32_t waitedMs = 0;; waitedMs += 10) {
      int status = 0;
      pid_t ended = waitpid(pid_, &status, WNOHANG);
      if (ended == pid_ || (ended < 0 && errno != EINTR)) break;
      if (waitedMs >= kCloseWaitMs) {
        kill(pid_, SIGKILL);
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        break;
      }
      timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    pid_ = -1;
  }

  pid_t pid_;
  int output_;
  State state_ = State::kOpen;
  bool overflow_ = false;
  std::string text_;  // what zenity wrote
  std::string folder_;
};

Testing::FolderChooserMaker InstalledMaker() {
  std::lock_guard<std::mutex> hold(makerMutex);
  return testMaker;
}

}  // namespace

bool HasFolderChooser() {
  if (InstalledMaker()) return true;
  return !FindSystemProgram("zenity", DesktopProgramFolders()).empty();
}

std::unique_ptr<FolderChooser> ChooseFolder(const char* startFolder, const char* title) {
  const std::string start = startFolder ? startFolder : "";
  const std::string heading = title ? title : "";
  if (Testing::FolderChooserMaker maker = InstalledMaker()) return maker(start, heading);
  const std::string program = FindSystemProgram("zenity", DesktopProgramFolders());
  if (program.empty()) {
    fprintf(stderr, "ChooseFolder - zenity is not installed\n");
    return nullptr;
  }
  SpawnRequest request;
  request.path = program.c_str();
  request.arguments = {"--file-selection", "--directory"};
  if (!heading.empty()) request.arguments.push_back("--title=" + heading);
  // With its trailing '/' zenity opens the folder itself rather than its parent.
  if (!start.empty()) request.arguments.push_back("--filename=" + start + (start.back() == '/' ? "" : "/"));
  request.captureOutput = true;
  SpawnedProcess process;
  if (int failed = Spawn(request, &process)) {
    fprintf(stderr, "ChooseFolder - cannot start %s: %s\n", program.c_str(), strerror(failed));
    return nullptr;
  }
  const int flags = fcntl(process.output, F_GETFL);
  if (flags < 0 || fcntl(process.output, F_SETFL, flags | O_NONBLOCK) < 0) {
    fprintf(stderr, "ChooseFolder - cannot read zenity without waiting: %s\n", strerror(errno));
    ZenityChooser closing(process.pid, process.output);  // closes it
    return nullptr;
  }
  return std::make_unique<ZenityChooser>(process.pid, process.output);
}

void Testing::SetFolderChooser(FolderChooserMaker maker) {
  std::lock_guard<std::mutex> hold(makerMutex);
  testMaker = std::move(maker);
}

}  // namespace Corvanta::Platform
