// The message sheet on a terminal: printed, answered by typing the number of a button.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "Corvanta/Installer/Foundation/SheetPresenters.h"

namespace Corvanta::Installer {
namespace {
constexpr size_t kMaxAnswerLength = 64;  // longer lines are no button's number

std::string Trimmed(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return "";
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}
}  // namespace

ConsoleSheetPresenter::ConsoleSheetPresenter(int in, FILE* out) : in_(in), out_(out) {
  // Without the pipe a sheet cannot be closed from outside; it still ends with its input.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

ConsoleSheetPresenter::~ConsoleSheetPresenter() {
  for (int fd : wake_)
    if (fd >= 0) close(fd);
}

int32_t ConsoleSheetPresenter::ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading,
                                              const char* button1, const char* button2) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A cancel meant for sheets that have gone must not close this one.
    char stale[64];
    if (sheetsUp_++ == 0 && wake_[0] >= 0)
      while (read(wake_[0], stale, sizeof stale) > 0) {
      }
  }
  std::fprintf(out_, "\n%s\n", heading ? heading : "");
  for (const InstallerStatus& status : results)
    std::fprintf(out_, "%s: %s\n", InstallerStatus::LevelName(status.level), status.message.c_str());
  if (button2)
    std::fprintf(out_, "[1] %s  [2] %s\n", button1 ? button1 : "", button2);
  else
    std::fprintf(out_, "[1] %s\n", button1 ? button1 : "");
  const int32_t answer = ReadAnswer(button2 != nullptr);
  std::lock_guard<std::mutex> lock(mutex_);
  --sheetsUp_;
  return answer;
}

int32_t ConsoleSheetPresenter::ReadAnswer(bool twoButtons) {
  if (in_ < 0) return kCancelled;  // no input at all
  for (;;) {
    std::fprintf(out_, twoButtons ? "Answer 1 or 2: " : "Answer 1: ");
    std::fflush(out_);
    std::string line;
    for (;;) {
      pollfd fds[2] = {{in_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return kCancelled;
      }
      if (fds[1].revents & POLLIN) {
        char byte;
        (void)!read(wake_[0], &byte, 1);  // this sheet's share of the cancel
        std::fprintf(out_, "\n");
        return kCancelled;
      }
      if (!fds[0].revents) continue;
      char c;
      const ssize_t got = read(in_, &c, 1);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return kCancelled;  // end of input: nobody will answer
      if (c == '\n') break;
      if (line.size() <= kMaxAnswerLength) line += c;
    }
    const std::string answer = Trimmed(line);
    if (answer == "1") return kFirstButton;
    if (twoButtons && answer == "2") return kSecondButton;
  }
}

void ConsoleSheetPresenter::CancelErrorDialog() {
  std::lock_guard<std::mutex> lock(mutex_);
  // One byte for every sheet that is up, each reads its own.
  for (int i = 0; i < sheetsUp_; ++i)
    if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
}

}  // namespace Corvanta::Installer
