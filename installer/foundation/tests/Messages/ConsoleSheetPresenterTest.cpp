/*
 * Runs ConsoleSheetPresenter with a pipe as its keyboard and a temporary file as its screen. The
 * table cases type everything and close the pipe before the sheet is shown, so a sheet that finds
 * no valid answer meets the end of input instead of waiting. The cancel test leaves the pipe open
 * and silent, so that only a cancel from the other thread can end the wait.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/SheetPresenters.h"

namespace Corvanta::Installer {
namespace {

// A pipe whose read end is the presenter's input.
struct Input {
  int fds[2] = {-1, -1};
  Input() { EXPECT_EQ(pipe(fds), 0); }
  ~Input() {
    CloseWriteEnd();
    close(fds[0]);
  }
  // Nobody reads yet, so the text has to fit into the pipe's own buffer; a long one would block
  // here.
  void Type(const std::string& text) { ASSERT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size())); }
  // This is what the reader sees as end of input. The -1 keeps the destructor from closing the
  // descriptor a second time.
  void CloseWriteEnd() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
};

// The stream was just written, so it must be repositioned before it can be read.
std::string ReadBack(FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char chunk[512];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
  return text;
}

const std::vector<InstallerStatus> kResults = {InstallerStatus::MakeError("Disk full"),
                                               InstallerStatus::MakeWarning("Slow disc")};

TEST(ConsoleSheetPresenter, ReadsTheNumberOfAButtonAndEndsWithItsInput) {
  struct Case {
    const char* name;
    // Blanks and a carriage return around the number are ignored, and lines that name no button
    // are skipped. A "1" without its line end does not count as an answer.
    const char* typed;
    const char* button2;
    int32_t answer;
  } cases[] = {
      {"second button", "2\n", "Cancel", SheetPresenter::kSecondButton},
      {"asks again until a button's number", "x\n\n 1 \r\n", "Cancel", SheetPresenter::kFirstButton},
      {"no second button to choose", "2\n", nullptr, SheetPresenter::kCancelled},
      {"end of input", "", "Cancel", SheetPresenter::kCancelled},
      {"a line without its end", "1", "Cancel", SheetPresenter::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Input input;
    input.Type(c.typed);
    input.CloseWriteEnd();
    FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ConsoleSheetPresenter presenter(input.fds[0], out);
    EXPECT_EQ(presenter.ShowErrorSheet(kResults, "Installation failed", "Retry", c.button2), c.answer);
    const std::string shown = ReadBack(out);
    std::fclose(out);
    EXPECT_NE(shown.find("Installation failed\n  ERROR: Disk full\nWARNING: Slow disc\n[1] Retry"), std::string::npos)
        << shown;
    // The second button is offered exactly when the caller names one.
    EXPECT_EQ(shown.find("[2]") != std::string::npos, c.button2 != nullptr) << shown;
  }
  // Without any input nobody can answer: the sheet does not wait.
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ConsoleSheetPresenter noInput(-1, out);
  EXPECT_EQ(noInput.ShowErrorSheet(kResults, "H", "Retry", "Skip"), SheetPresenter::kCancelled);
  std::fclose(out);
}

TEST(ConsoleSheetPresenter, ACancelFromOutsideEndsTheWaitWithNoButton) {
  Input input;  // nobody types
  FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ConsoleSheetPresenter presenter(input.fds[0], out);
  // A cancel with no sheet up closes nothing later.
  presenter.CancelErrorDialog();

  auto answer = std::async(std::launch::async, [&] { return presenter.ShowErrorSheet(kResults, "H", "Retry", "Skip"); });
  // The sheet may not be up yet: cancel until it has gone.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (answer.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < deadline)
    presenter.CancelErrorDialog();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(answer.get(), SheetPresenter::kCancelled);

  // The next sheet is answered by its input, not by a cancel left over.
  presenter.CancelErrorDialog();
  input.Type("1\n");
  EXPECT_EQ(presenter.ShowErrorSheet(kResults, "H", "Retry", "Skip"), SheetPresenter::kFirstButton);
  std::fclose(out);
}

}  // namespace
}  // namespace Corvanta::Installer
