// Message sheets without a window: one on a terminal for headless runs and a scripted one for
// tests. Both follow SheetPresenter (Services.h): ShowErrorSheet blocks until a button is chosen
// or CancelErrorDialog closes the sheet from another thread, which answers kCancelled.
//
// Install one with SetSheetPresenter; it must outlive its use. Any thread may call.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Installer {

// Prints the sheet to `out` and reads the number of a button, one line, from the descriptor
// `in` (not owned; standard input by default). Other input asks again. The end of the input (no
// terminal, /dev/null) answers kCancelled: nobody is there to click.
class ConsoleSheetPresenter : public SheetPresenter {
 public:
  explicit ConsoleSheetPresenter(int in = 0, FILE* out = stderr);
  ~ConsoleSheetPresenter() override;
  ConsoleSheetPresenter(const ConsoleSheetPresenter&) = delete;
  ConsoleSheetPresenter& operator=(const ConsoleSheetPresenter&) = delete;

  int32_t ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading, const char* button1,
                         const char* button2) override;
  void CancelErrorDialog() override;

 private:
  int32_t ReadAnswer(bool twoButtons);

  int in_;
  FILE* out_;
  int wake_[2] = {-1, -1};  // CancelErrorDialog writes a byte to end a waiting read
  std::mutex mutex_;
  int sheetsUp_ = 0;  // guarded by mutex_
};

// Answers sheets from a script and records every sheet it was shown.
class ScriptedSheetPresenter : public SheetPresenter {
 public:
  // Keeps the sheet up until Click or CancelErrorDialog.
  static constexpr int32_t kWait = -1;

  struct Sheet {
    std::vector<InstallerStatus> results;
    std::string heading;
    std::string button1;
    std::optional<std::string> button2;
    std::optional<int32_t> answer;  // empty while the sheet is up
  };

  // The answers of the next sheets in turn; sheets after the script wait (kWait).
  explicit ScriptedSheetPresenter(std::vector<int32_t> script = {});

  int32_t ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading, const char* button1,
                         const char* button2) override;
  // Closes every sheet that is up; with none up it only counts the call.
  void CancelErrorDialog() override;

  // Clicks a button of the newest sheet that is up; false when none is up.
  [[nodiscard]] bool Click(int32_t button);
  // Waits until `count` sheets have been shown and the newest is up or answered; false after
  // timeoutMs.
  [[nodiscard]] bool WaitForSheets(size_t count, int timeoutMs);
  std::vector<Sheet> Sheets() const;
  int Cancels() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int32_t> script_;  // guarded by mutex_, as are the fields below
  size_t next_ = 0;
  std::vector<Sheet> sheets_;
  int cancels_ = 0;
};

}  // namespace Corvanta::Installer
