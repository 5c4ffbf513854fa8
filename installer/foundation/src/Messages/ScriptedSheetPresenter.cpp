// Message sheets answered from a script, for tests.
#include <chrono>

#include "Corvanta/Installer/Foundation/SheetPresenters.h"

namespace Corvanta::Installer {

ScriptedSheetPresenter::ScriptedSheetPresenter(std::vector<int32_t> script) : script_(std::move(script)) {}

// Records the sheet, then blocks until it has an answer from the script, from Click or from
// CancelErrorDialog.
int32_t ScriptedSheetPresenter::ShowErrorSheet(const std::vector<InstallerStatus>& results, const char* heading,
                                               const char* button1, const char* button2) {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t index = sheets_.size();
  Sheet sheet{results, heading ? heading : "", button1 ? button1 : "", std::nullopt, std::nullopt};
  if (button2) sheet.button2 = button2;
  sheets_.push_back(std::move(sheet));
  // A sheet beyond the script's end waits just as a kWait entry does. Each sheet uses up one
  // entry, whoever answers it.
  const int32_t scripted = next_ < script_.size() ? script_[next_] : kWait;
  ++next_;
  // Reached by index, not by reference: another thread may add a sheet during the wait and move
  // the vector's elements.
  if (scripted != kWait) sheets_[index].answer = scripted;
  // Wakes WaitForSheets, which watches the number of sheets.
  changed_.notify_all();
  changed_.wait(lock, [&] { return sheets_[index].answer.has_value(); });
  return *sheets_[index].answer;
}

void ScriptedSheetPresenter::CancelErrorDialog() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++cancels_;
  // Sheets that already have an answer keep it.
  for (Sheet& sheet : sheets_)
    if (!sheet.answer) sheet.answer = kCancelled;
  changed_.notify_all();
}

// Answers the newest sheet still waiting; false if none is.
bool ScriptedSheetPresenter::Click(int32_t button) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = sheets_.rbegin(); it != sheets_.rend(); ++it)
    if (!it->answer) {
      it->answer = button;
      changed_.notify_all();
      return true;
    }
  return false;
}

// Counts all sheets shown so far, answered ones included.
bool ScriptedSheetPresenter::WaitForSheets(size_t count, int timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return sheets_.size() >= count; });
}

std::vector<ScriptedSheetPresenter::Sheet> ScriptedSheetPresenter::Sheets() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sheets_;
}

int ScriptedSheetPresenter::Cancels() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancels_;
}

}  // namespace Corvanta::Installer
