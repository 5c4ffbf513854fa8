// Results to the message sheet, or to the message log when the option "errors" names one.
#include <cstdio>
#include <mutex>

#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Options.h"

namespace Corvanta::Installer {
namespace {
// Sheets of this process that are up. A sheet closed by a newer request returns while the newer
// one is up, so the engine's flag follows the count, not the last sheet to close.
std::mutex sheetMutex;
int sheetsUp = 0;  // guarded by sheetMutex

void SheetOpened() {
  std::lock_guard<std::mutex> lock(sheetMutex);
  ++sheetsUp;
  SetMessageSheetFlag(true);
}

void SheetClosed() {
  std::lock_guard<std::mutex> lock(sheetMutex);
  if (--sheetsUp == 0) SetMessageSheetFlag(false);
}

bool IsSilentCancellation(const std::vector<InstallerStatus>& results, const char* button2) {
  return results.size() == 1 && results[0].level == InstallerStatus::kCancel && results[0].message.empty() &&
         !button2;
}

// A run that asked for a message log has nobody watching a sheet: the messages go to the
// standard error stream instead of being lost. One write per line keeps lines of threads whole.
void ReportUnloggedMessages(const std::string& log, const std::vector<InstallerStatus>& results,
                            const InstallerStatus& failure) {
  std::fprintf(stderr, "The message log %s could not be written: %s\n", log.c_str(), failure.message.c_str());
  for (const InstallerStatus& status : results)
    std::fprintf(stderr, "%s: %s\n", InstallerStatus::LevelName(status.level), status.message.c_str());
}
}  // namespace

int32_t ShowMessages(const std::vector<InstallerStatus>& results, const char* heading, const char* button1,
                     const char* button2, int32_t defaultButton, InstallerStatus* logStatus) {
  if (logStatus) *logStatus = InstallerStatus();
  const std::string log = InstallerGetOption(kOptionErrors);
  if (!log.empty()) {
    const char* clicked = defaultButton == SheetPresenter::kFirstButton ? button1 : button2;
    InstallerStatus status = AppendMessageLog(log, results, clicked);
    if (status.level >= InstallerStatus::kError) ReportUnloggedMessages(log, results, status);
    if (logStatus) *logStatus = status;
    return defaultButton;
  }

  if (IsSilentCancellation(results, button2)) return SheetPresenter::kFirstButton;
  if (GetMessageSheetFlag()) InstallerCancelErrorDialog();
  SheetOpened();
  const int32_t answer = InstallerShowErrorSheet(results, heading, button1, button2);
  SheetClosed();
  if (!results.empty() && !results[0].message.empty() && results[0].level != InstallerStatus::kCancel)
    ReportError(results[0].message.c_str());
  return answer;
}

}  // namespace Corvanta::Installer
