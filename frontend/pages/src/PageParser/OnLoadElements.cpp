// The elements that act when the page is shown, or pull another page in: overlay,
// launch_app_on_page_load, page_redirect_on_page_load and install_on_page_load.
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageParser.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/String.h"
#include "PageParser/InstallerPageParser.h"
#include "PageParser/PageNames.h"
#include "PageParser/ValueForms.h"

namespace Corvanta::Frontend {

using Installer::InstallerStatus;

namespace {

// The attributes of one overlay tag, copied out so that they outlast the parser's attribute
// strings.
struct OverlayRecord {
  std::string page;
  Vector2I position;
  InstallerStatus Page(const char* value) {
    page = value;
    return InstallerStatus::OK;
  }
  // Localization is expanded before the pair is read, so a position may come from a localized
  // string.
  InstallerStatus Position(const char* value) {
    Internal::ScanPair(Installer::PageLocalization.Expand(value).c_str(), position);
    return InstallerStatus::OK;
  }
};

// `regpath` and `data` both end in Target, which takes one call per tag. The flag, not the text,
// tells whether it was called: an empty first value still makes the second an error.
struct LaunchRecord {
  std::string target;
  bool targetSet = false;
  std::string args;
  bool quit = false;
  int32_t delay = 0;
  int32_t quitdelay = 0;
  InstallerStatus Target(const char* value) {
    if (targetSet)
      return InstallerStatus::MakeError("Both regpath and data attributes are present in launch_app_on_page_load element!");
    target = value;
    targetSet = true;
    return InstallerStatus::OK;
  }
  InstallerStatus Args(const char* value) {
    args = value;
    return InstallerStatus::OK;
  }
  InstallerStatus Delay(const char* value) {
    delay = Internal::ReadInteger(value);
    return InstallerStatus::OK;
  }
  InstallerStatus QuitDelay(const char* value) {
    quitdelay = Internal::ReadInteger(value);
    return InstallerStatus::OK;
  }
  // "1", "true" and "yes" mean quit, the words in any case: "YES" sets it, while "on" or "2"
  // leaves it false.
  InstallerStatus Quit(const char* value) {
    quit = String::Compare(value, "1") == 0 || String::CompareNoCase(value, "true") == 0 ||
           String::CompareNoCase(value, "yes") == 0;
    return InstallerStatus::OK;
  }
};

struct PageRecord {
  std::string page;
  InstallerStatus Page(const char* value) {
    page = value;
    return InstallerStatus::OK;
  }
};

struct InstallRecord {
  std::string next_page;
  std::string data;
  InstallerStatus NextPage(const char* value) {
    next_page = value;
    return InstallerStatus::OK;
  }
  InstallerStatus Data(const char* value) {
    data = value;
    return InstallerStatus::OK;
  }
};

// The bar for acting on a tag: a message lets it through, a warning already stops it. Overlays are
// more lenient and stop only at an error.
bool Acts(const InstallerStatus& result) { return result.level <= InstallerStatus::kMessage; }

}  // namespace

// The overlay is parsed at once, in the middle of this file, so its widgets join the page before
// those of the elements that follow.
InstallerStatus InstallerPageParser::OverlayElement(const char** attributes) {
  if (IsGated()) return InstallerStatus::OK;
  // Built once and shared by later calls, which works because the values go into the record passed
  // to Parse and not into the table.
  static const Installer::AttributeParser<OverlayRecord> parser{
      {"page", &OverlayRecord::Page},
      {"position", &OverlayRecord::Position},
  };
  OverlayRecord overlay;
  InstallerStatus result = parser.Parse(overlay, attributes);
  if (result.level >= InstallerStatus::kError) return result;
  const Internal::PageDataFile file = Internal::ResolvePageFile(overlay.page);
  result.Merge(file.status);
  // The path is tested apart from the level, so a page that was not resolved is not parsed even if
  // its status is below an error.
  if (file.path.empty() || result.level >= InstallerStatus::kError) return result;
  // Its own position only: the offset of this parser is not added.
  result.Merge(Internal::ParseNested(ui_, file.path.c_str(), overlay.position));
  return result;
}

InstallerStatus InstallerPageParser::LaunchAppOnPageLoad(const char** attributes) {
  // Acts wherever it stands, also inside a false branch.
  static const Installer::AttributeParser<LaunchRecord> parser{
      {"regpath", &LaunchRecord::Target}, {"data", &LaunchRecord::Target},
      {"args", &LaunchRecord::Args},      {"delay", &LaunchRecord::Delay},
      {"quitdelay", &LaunchRecord::QuitDelay}, {"quit", &LaunchRecord::Quit},
  };
  // Attributes left out keep the record's defaults: no delays and no quit.
  LaunchRecord launch;
  InstallerStatus result = parser.Parse(launch, attributes);
  // Nothing is launched here; the runtime is handed the values for later.
  if (Acts(result)) ui_.SetDelayedLaunch(launch.target, launch.args, launch.delay, launch.quitdelay, launch.quit);
  return result;
}

// Unlike install_on_page_load, this only notes the page with the runtime, so the rest of the file
// is still parsed into the current one.
InstallerStatus InstallerPageParser::PageRedirectOnPageLoad(const char** attributes) {
  if (IsGated()) return InstallerStatus::OK;
  static const Installer::AttributeParser<PageRecord> parser{{"page", &PageRecord::Page}};
  PageRecord redirect;
  InstallerStatus result = parser.Parse(redirect, attributes);
  // A tag without a page is no error here: it returns what the attributes gave and sets nothing.
  if (!Acts(result) || redirect.page.empty()) return result;
  // Checked here, but kept as written: the runtime's load resolves it.
  const Internal::PageDataFile file = Internal::ResolvePageFile(redirect.page);
  result.Merge(file.status);
  if (!file.path.empty() && Acts(result)) ui_.SetPendingPage(redirect.page);
  return result;
}

// The order is next page, message about its failure, then install. A warning in the attributes
// stops all three, while one from the page load is shown and the install still starts.
InstallerStatus InstallerPageParser::InstallOnPageLoad(const char** attributes) {
  if (IsGated()) return InstallerStatus::OK;
  static const Installer::AttributeParser<InstallRecord> parser{
      {"next_page", &InstallRecord::NextPage},
      {"data", &InstallRecord::Data},
  };
  // The record holds its own copies, so `data` is still good for the install after the load has
  // cleared the page.
  InstallRecord install;
  InstallerStatus result = parser.Parse(install, attributes);
  if (result.level >= InstallerStatus::kWarning) return result;
  if (!install.next_page.empty()) {
    // At once: the new page replaces what this file made so far (the runtime's clear count tells
    // StartElement to forget the open slideshow).
    const Internal::PageDataFile file = Internal::ResolvePageFile(install.next_page);
    // An unresolved name does not reach LoadPage, so the current page stays and only the status is
    // merged. Otherwise LoadPage runs inside this parse and counts as a further nesting level.
    result.Merge(file.path.empty() ? file.status : LoadPage(ui_, install.next_page.c_str()));
    if (result.level >= InstallerStatus::kWarning) {
      const std::string heading = Installer::FormatLocalizedString("{UnableToLoadData}");
      const std::string ok = Installer::FormatLocalizedString("{OK}");
      (void)Installer::ShowMessages({result}, heading.c_str(), ok.c_str(), nullptr, 1);  // one button
    }
  }
  // Also after a failed page.
  Internal::StartInstallFromPage(install.data);
  // Carries the page load's outcome only; the starter reports nothing back here.
  return result;
}

}  // namespace Corvanta::Frontend
