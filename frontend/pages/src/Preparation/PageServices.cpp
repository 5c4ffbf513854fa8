/*
 * Connects the page code to InstallerUI by installing its functions as hooks, with small adapters
 * where a hook expects a status.
 */
#include "Corvanta/Frontend/Pages/PageServices.h"

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageHooks.h"
#include "Corvanta/Frontend/Pages/PageParser.h"

namespace Corvanta::Frontend {

using Installer::InstallerStatus;

namespace {
InstallerStatus Prepare(InstallerUI& ui, const char* page) { return ui.PreparePage(page); }
InstallerStatus AfterLoad(InstallerUI& ui, const char* page) {
  ui.AfterPageLoaded(page);
  return {};
}
InstallerStatus Launch(const std::string& target, const std::string& arguments) {
  (void)InstallerUI::LaunchApplication(target, arguments);  // it reports its own failure
  return {};
}
}  // namespace

void InstallPageServices() {
  InstallPageParser();
  // Read, changed and written back after InstallPageParser, so hooks set earlier survive; a fresh
  // PageHooks would drop them.
  PageHooks hooks = GetPageHooks();
  hooks.fitText = InstallerUI::FitText;
  hooks.fitPathLabel = InstallerUI::FitPathLabel;
  hooks.launchApplication = Launch;
  SetPageHooks(hooks);
  SetPageParserHooks({Prepare, AfterLoad});
}

}  // namespace Corvanta::Frontend
