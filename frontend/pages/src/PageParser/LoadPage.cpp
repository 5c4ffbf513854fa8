// LoadPage: a page by name, from its resolution to the after-load hook; and the hooks around it.
#include <string>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageHooks.h"
#include "Corvanta/Frontend/Pages/PageParser.h"
#include "Corvanta/Frontend/Pages/Test/PageParserTesting.h"
#include "Corvanta/Installer/Engine/InstallRequest.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Lock.h"
#include "PageParser/InstallerPageParser.h"

namespace Corvanta::Frontend {

using Installer::InstallerStatus;

namespace {
PageParserHooks& InstalledHooks() {
  static PageParserHooks hooks;
  return hooks;
}
Testing::InstallStarter& InstalledStarter() {
  static Testing::InstallStarter starter = nullptr;
  return starter;
}
}  // namespace

void SetPageParserHooks(const PageParserHooks& hooks) { InstalledHooks() = hooks; }
void Testing::SetInstallStarter(InstallStarter starter) { InstalledStarter() = starter; }

void Internal::StartInstallFromPage(const std::string& options) {
  if (Testing::InstallStarter starter = InstalledStarter()) return starter(options.c_str());
  Installer::StartInstall(options);
}

void InstallPageParser() {
  PageHooks hooks = GetPageHooks();
  hooks.loadPage = LoadPage;
  hooks.parsePageFile = ParsePageFile;
  SetPageHooks(hooks);
}

InstallerStatus LoadPage(InstallerUI& ui, const char* pageName) {
  // Recursive: install_on_page_load and a cancelled next_page load inside a load.
  static Lock::Mutex mutex;
  Lock::ScopedLock lock(mutex);

  // A copy: the name is often a widget's text, and the widget goes with the page it replaces.
  const std::string owned = pageName ? pageName : "";
  const char* name = owned.c_str();
  // A longer name is refused whole: cut, it would name another page.
  const size_t length = owned.size();
  if (length > kMaxPageNameBytes)
    return InstallerStatus::MakeError(Installer::FormatString(
        "The page name \"%.64s...\" is %zu bytes long, more than %zu; the page is not loaded. (LoadPage)", name,
        length, kMaxPageNameBytes));
  InstallerStatus result = Internal::CheckNesting(name);
  if (result.level != InstallerStatus::kSuccess) return result;

  const std::string path = Installer::ResolveDataPath(name, result, true);
  if (result.level >= InstallerStatus::kWarning) return result;

  const PageParserHooks& hooks = InstalledHooks();
  if (hooks.preparePage) result.Merge(hooks.preparePage(ui, name));
  if (result.level >= InstallerStatus::kError) return result;
  result.Merge(ParsePageFile(ui, path.c_str()));
  // Whatever the parse returned; its own answer is not the load's: the page stands.
  if (hooks.afterPageLoaded) (void)hooks.afterPageLoaded(ui, name);
  return result;
}

}  // namespace Corvanta::Frontend
