// The check of a folder chosen as the install folder, or, in find mode, as the folder of an
// existing installation.
#include <string>
#include <vector>

#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "InstallFolder/InstallFolderInternal.h"

namespace Corvanta::Installer {
namespace {
bool EndsWithSeparator(const std::string& path) { return !path.empty() && (path.back() == '\\' || path.back() == '/'); }

void StoreInstallFolder(const std::string& folder) {
  InstallerState& state = GetInstallerState();
  state.installFolder = folder;
  // The uninstall folder lies in the install folder unless an earlier install keeps it elsewhere.
  state.uninstallRegistryKey = InstallerGetUninstallFolder();
}

bool Reject(const std::vector<InstallerStatus>& messages, bool notify) {
  ReportFolderFailure(messages);
  if (notify) InstallerUI::EndPendingCommand();
  return false;
}
}  // namespace

bool FindInstall(const char* folder, const char* subFolder, bool notify) {
  const bool findMode = TheConditions.IsSet("FindInstall");
  TheConditions.SetCondition("FindInstall", false);  // find mode holds for this one choice
  if (!folder) {
    Internal::StopForCancelledFolderChoice();
    return false;
  }

  std::vector<InstallerStatus> messages;
  const std::string name = InstallerProductData.Expand("{DisplayProductName}");
  uint64_t required = 0;
  InstallerStatus space = ReadRequiredSpace(&required);
  if (space.level < InstallerStatus::kWarning)
    space = CheckFreeDiskSpace(folder, name.c_str(), "{CertainDiskHas%sButNeeds%sToInstall%s}", required);
  if (space.level >= InstallerStatus::kWarning) messages.push_back(space);

  std::string target = folder;
  if (subFolder) {
    // The sub-folder is a component of its own, also when the picked folder has no final separator.
    // It comes from the product's data: like a file-list path it stays in the picked folder.
    if (*subFolder && !EndsWithSeparator(target)) target += '\\';
    std::string joined;
    const InstallerStatus inside = JoinScopedPath(target, PathToWindows(subFolder), "InstallerEngine::FindInstall", &joined);
    if (IsError(inside)) {
      messages.push_back(inside);
      return Reject(messages, notify);
    }
    target = StringEnsureTrailingChar(joined, '\\');
  }
  const InstallerStatus allowed = InstallerCanInstallToPath(target.c_str());
  if (allowed.level >= InstallerStatus::kWarning) messages.push_back(allowed);

  for (const InstallerStatus& message : messages)
    if (IsError(message)) return Reject(messages, notify);

  if (findMode) {
    if (!IsExistingInstallFolder(target)) {
      // Accepting a folder that holds no installation would leave everything as it was while the
      // user believes it found.
      messages.push_back(InstallerStatus::MakeError(FormatLocalizedString(
          "No installation of %s was found in %s. (InstallerEngine::FindInstall)", name.c_str(), target.c_str())));
      return Reject(messages, notify);
    }
    (void)PlatformInstallFolderHook(target);  // nothing to do on this platform
    TheConditions.SetCondition("Find-Install", false);
    TheConditions.SetCondition("OptionsChanged", true);
    // As a default it survives the reset of the symbols at the next file-list load.
    Symbols.SetDefault("OriginalInstallPath", target.c_str());
    DetectInstalledProduct(TheConditions);
  }
  StoreInstallFolder(target);
  if (notify) InstallerUI::FolderAccepted();
  return true;
}

}  // namespace Corvanta::Installer
