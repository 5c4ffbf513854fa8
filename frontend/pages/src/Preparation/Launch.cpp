// Starting the programs that pages launch: found through the registry emulation, started with an
// argument vector, never through a shell.
#include <string>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Process.h"

namespace Corvanta::Frontend {

using Installer::FormatLocalizedString;
using Installer::InstallerStatus;

bool InstallerUI::LaunchApplication(const std::string& target, const std::string& arguments) {
  std::string path;
  for (int i = 0; path.empty(); ++i) {
    const std::string field = Installer::StringGetField(target.c_str(), ',', i);
    if (field.empty()) return false;  // no program, and nothing to say
    path = Installer::ReadRegistryPathFromSpecAnyRoot(field.c_str());
  }
  // The path is one argument whatever it holds; the argument text's lines are the others.
  if (Process::LaunchWithArguments(path.c_str(), arguments.c_str(), nullptr, 0, 1, nullptr, 0)) return true;
  const std::string posix = Installer::PathToPosix(path);
  const InstallerStatus failure(InstallerStatus::kError, FormatLocalizedString("{CouldntOpenFile%s}", posix.c_str()),
                                {InstallerStatus::kActionDefaultError, {}});
  const std::string heading = FormatLocalizedString("{UnableToLoadData}");
  const std::string ok = FormatLocalizedString("{OK}");
  (void)Installer::ShowMessages({failure}, heading.c_str(), ok.c_str(), nullptr, 1);  // one button
  return false;
}

void InstallerUI::LaunchAppAndQuit(const std::string& target, const std::string& arguments) {
  if (slideshow_ && slideshow_->image_text) slideshow_->image_text->Stop();
  (void)Installer::SoundPlayNamed("Audio\\PageLink.wav", false, 40);  // a sound that fails is no failure
  delayedLaunch_.clear();
  delayedLaunchArguments_.clear();
  launchDelay_ = quitDelay_ = 0;
  quitAfterLaunch_ = false;
  if (LaunchApplication(target, arguments))
    Installer::InstallerRequestQuit();
  else
    ReloadPage();
}

}  // namespace Corvanta::Frontend
