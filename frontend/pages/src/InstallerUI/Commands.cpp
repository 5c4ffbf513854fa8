// What the widget commands and the view ask of the runtime: reloading the page (also after a
// launched program ended), the stop question, the licence sheet, bound texts and the folder check.
#include <vector>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageHooks.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Frontend {

using Installer::FormatLocalizedString;
using Installer::InstallerStatus;

namespace {
void ReloadAfterLaunchBody(void* argument) {
  InstallerUI* ui = static_cast<InstallerUI*>(argument);
  ui->ReloadPage();
  // Only now: the page takes no command before the new one stands.
  ui->EndPendingCommand();
}
}  // namespace

void InstallerUI::ReloadPage() {
  Installer::DetectInstalledProduct(Installer::TheConditions);
  const std::string page = currentPage_;
  InstallerStatus status;
  if (auto parse = GetPageHooks().parsePageFile) {
    status = parse(*this, page.c_str());
  } else {
    ClearPage();  // no parser yet: the page stands empty
    SetCurrentPage(page.c_str());
  }
  if (status.level >= InstallerStatus::kError) {
    const std::string heading = FormatLocalizedString("{UnableToLoadData}");
    const std::string ok = FormatLocalizedString("{OK}");
    (void)Installer::ShowMessages({status}, heading.c_str(), ok.c_str(), nullptr, 1);  // one button
  }
}

void InstallerUI::ReloadPageAfterLaunch() {
  // The watching thread must not parse the page that the main thread ticks.
  Installer::InstallerRunOnMainThread(ReloadAfterLaunchBody, this, false);
}

int32_t InstallerUI::ShowCancelDialog() {
  if (Installer::GetInstallerEngine().IsErrorSheetOpen()) return 0;
  const std::vector<InstallerStatus> question{
      InstallerStatus(InstallerStatus::kCancel, FormatLocalizedString("{CancelWarning}"), InstallerStatus::NoAction)};
  const std::string heading = FormatLocalizedString("{CancelInstall}");
  const std::string stop = FormatLocalizedString("{Stop}");
  const std::string resume = FormatLocalizedString("{Resume}");
  return Installer::ShowMessages(question, heading.c_str(), stop.c_str(), resume.c_str(), 1);
}

InstallerStatus InstallerUI::ShowEULA(const std::string& nextPage) {
  eulaNextPage_ = nextPage;
  BeginPendingCommand();
  // The sheet has closed, and its answer is the engine's, when this returns.
  const InstallerStatus result = Installer::ShowEULA();
  if (result.level >= InstallerStatus::kError) eulaNextPage_.clear();
  EndPendingCommand();
  return result;
}

void InstallerUI::RefreshBoundTexts() {
  for (const std::unique_ptr<Widget>& widget : widgets_) {
    if (widget->type != WidgetType::kStaticText || widget->bound_symbol.empty()) continue;
    widget->label = Installer::InstallerLocalization.Expand(("{" + widget->bound_symbol + "}").c_str());
    InvalidateWidget(widget.get());
  }
}

int32_t InstallerUI::InstallFolderHasProblem() const {
  std::string path = Installer::GetInstallerState().installFolder;
  if (path.empty()) path = Installer::GetInstallLocation();
  Installer::InstallFolderCheck check;
  check.Check(path.c_str(), Installer::GetRequiredSpace(), Installer::GetFolderRule());
  return check.GetResult();
}

}  // namespace Corvanta::Frontend
