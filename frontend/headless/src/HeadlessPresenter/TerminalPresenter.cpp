/*
 * Asks the licence and folder questions on a terminal, writing prompts to one stream and reading
 * answers from a file descriptor. Both questions take their answer through the same line reader
 * and treat the end of input as a refusal, so a run with closed input ends instead of asking for
 * ever. A licence answer set in the environment comes first, and then neither document nor
 * question is shown.
 */
#include <unistd.h>

#include <cerrno>

#include "Corvanta/Frontend/Headless/HeadlessPresenter.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Frontend {
namespace {
constexpr size_t kShownDocumentBytes = 64 * 1024;  // more does not help anyone reading a terminal
}

TerminalPresenter::TerminalPresenter(int in, FILE* out) : in_(in), out_(out) {}

// Reads one byte at a time, so nothing beyond the newline is consumed. End of input or an error
// gives nullopt only if no characters were collected; an unfinished last line still counts as an
// answer.
std::optional<std::string> TerminalPresenter::ReadLine() {
  std::string line;
  for (;;) {
    char c;
    ssize_t n = read(in_, &c, 1);
    // A signal that interrupts the read must not pass for the end of input.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return line.empty() ? std::nullopt : std::optional<std::string>(line);
    if (c == '\n') return line;
    if (c != '\r') line += c;
  }
}

int32_t TerminalPresenter::AnswerLicence(const std::string& documentPath, const std::string& button1,
                                         const std::string& button2) {
  if (int32_t setting = LicenceSetting()) return setting;
  if (FILE* document = std::fopen(documentPath.c_str(), "rb")) {
    std::string text(kShownDocumentBytes, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), document));
    std::fclose(document);
    std::fprintf(out_, "\n%s\n", text.c_str());
  } else {
    std::fprintf(out_, "\n(the licence agreement %s cannot be read)\n", documentPath.c_str());
  }
  // Anything but exactly 1 or 2, even an empty line, asks again.
  for (;;) {
    std::fprintf(out_, "[1] %s  [2] %s: ", button1.c_str(), button2.c_str());
    std::fflush(out_);
    std::optional<std::string> answer = ReadLine();
    if (!answer) return 2;
    if (*answer == "1") return 1;
    if (*answer == "2") return 2;
  }
}

std::optional<std::string> TerminalPresenter::ChooseFolder(const std::string& offered, const std::string& appended,
                                                           const std::string& productName, uint64_t requiredBytes) {
  std::fprintf(out_, "Install folder for %s (%s needed%s%s)\nFolder [%s], or - to cancel: ", productName.c_str(),
               Installer::FormatByteSize(requiredBytes, false).c_str(), appended.empty() ? "" : "; adds ",
               appended.c_str(), offered.c_str());
  // The prompt ends without a newline, so it has to be flushed before the read blocks.
  std::fflush(out_);
  std::optional<std::string> answer = ReadLine();
  if (!answer || *answer == "-") return std::nullopt;
  // Just pressing Enter takes the offered folder.
  return answer->empty() ? offered : *answer;
}

}  // namespace Corvanta::Frontend
