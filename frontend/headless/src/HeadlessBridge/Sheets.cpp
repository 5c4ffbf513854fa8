// The headless bridge's sheets: messages through the message-sheet presenter, the licence and
// the install folder through the headless presenter. Each callback runs before the call returns.
#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Frontend/Headless/StripAccelerator.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "HeadlessBridge/ProgressLine.h"

namespace Corvanta::Frontend {

int32_t HeadlessBridge::ShowErrorSheet(const std::vector<Installer::InstallerStatus>& results, const char* heading,
                                       const char* button1, const char* button2) {
  // The sheet's own output starts on a line of its own, below the progress.
  progress_->Break();
  std::vector<Installer::InstallerStatus> shown = results;
  for (Installer::InstallerStatus& status : shown) status.message = ShownText(status.message);
  const std::string shownHeading = ShownText(heading ? heading : "");
  // A new request has no answer yet: an earlier sheet's must never pass for this one's.
  errorResult_.store(0, std::memory_order_release);
  if (Installer::GetEngineService().IsAgentLinkActive()) {
    // The agent answers in place of the user: the text goes to it, and the terminal only shows it.
    SendErrorSheetToAgent(results, heading, button2);
    PrintLine(shownHeading);
    for (const Installer::InstallerStatus& status : shown)
      if (!status.message.empty()) PrintLine("  " + status.message);
    return errorResult_.load(std::memory_order_acquire);
  }
  Installer::SheetPresenter& presenter = options_.messages ? *options_.messages : Installer::GetSheetPresenter();
  const int32_t answer = presenter.ShowErrorSheet(shown, heading ? shownHeading.c_str() : nullptr, button1, button2);
  errorResult_.store(answer, std::memory_order_release);
  return answer;
}

void HeadlessBridge::CancelErrorDialog() {
  Installer::SheetPresenter& presenter = options_.messages ? *options_.messages : Installer::GetSheetPresenter();
  presenter.CancelErrorDialog();
}

void HeadlessBridge::ShowPathSheet(const char* currentFolder, const char* productName, const char* appendFolder,
                                   uint64_t requiredBytes, int32_t, Installer::PathSheetCallback callback) {
  std::string offered = Installer::PathToPosix(currentFolder ? currentFolder : "");
  std::string appended = Installer::PathToPosix(appendFolder ? appendFolder : "");
  progress_->Break();  // a question on the terminal starts on a line of its own
  std::optional<std::string> folder =
      options_.presenter->ChooseFolder(offered, appended, productName ? productName : "", requiredBytes);
  PrintLine(folder ? "Install folder: " + *folder + (appended.empty() ? "" : " (+ " + appended + ")")
                   : "Install folder: cancelled");
  if (callback) callback(folder ? folder->c_str() : nullptr, appended.c_str(), true);
}

void HeadlessBridge::ShowRtfSheet(const char* documentPath, const char* button1, const char* button2,
                                  Installer::RtfSheetCallback callback, bool) {
  std::string first = StripAccelerator(button1);
  std::string second = StripAccelerator(button2);
  progress_->Break();
  int32_t answer =
      options_.presenter->AnswerLicence(Installer::PathToPosix(documentPath ? documentPath : ""), first, second);
  answer = answer == 1 ? 1 : 2;
  PrintLine("Licence agreement: " + (answer == 1 ? first : second));
  if (callback) callback(answer);
}

}  // namespace Corvanta::Frontend
