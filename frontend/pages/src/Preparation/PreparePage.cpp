// Preparing a page: the values it shows, filled before it is parsed, and the engine reset or
// refreshed for it; the folder sheet after a folder page is parsed.
#include <cstring>
#include <string>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/Test/PagePreparationTesting.h"
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/Engine/InstallRequest.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Log/PageLog.h"

namespace Corvanta::Frontend {

using Installer::InstallerStatus;
using Installer::PageLocalization;
using Installer::TheConditions;

namespace {
// The hooks that tests put in place of the real engine calls. A hook that is not set tests false,
// and the matching function below then calls the installer itself.
Testing::PreparationEngine& Engine() {
  static Testing::PreparationEngine engine;
  return engine;
}

void ResetEngine() {
  if (Engine().reset) return Engine().reset();
  Installer::GetInstallerEngine().Reset();
}
InstallerStatus LoadFileList() { return Engine().loadFileList ? Engine().loadFileList() : Installer::LoadFileList(); }
uint64_t RequiredSpace() { return Engine().requiredSpace ? Engine().requiredSpace() : Installer::GetRequiredSpace(); }
}  // namespace

void Testing::SetPreparationEngine(const PreparationEngine& engine) { Engine() = engine; }

// Brings the InstallTargetPath symbol and the engine's install folder into agreement. A non-empty
// engine folder wins over the symbol; an empty one is filled from the symbol or, when there is no
// such symbol yet, from GetInstallLocation.
void InstallerUI::InstallTargetPath() {
  Installer::InstallerState& state = Installer::GetInstallerState();
  std::string path = Installer::PathToPosix(state.installFolder);
  if (!PageLocalization.HasSymbol("InstallTargetPath")) {
    if (path.empty()) {
      path = Installer::PathToPosix(Installer::GetInstallLocation());
      state.installFolder = path;
      state.uninstallRegistryKey = Installer::InstallerGetUninstallFolder();
    }
    PageLocalization.Set("InstallTargetPath", path.c_str());
  } else if (!path.empty()) {
    PageLocalization.Set("InstallTargetPath", path.c_str());
  } else {
    state.installFolder = PageLocalization.Expand("{InstallTargetPath}");  // the page's folder becomes the engine's
  }
}

InstallerStatus InstallerUI::PreparePage(const char* pageName) {
  InstallerStatus result;
  const std::string page = pageName ? pageName : "";
  // A completion page asked for without InstallComplete takes the same reset as the main page.
  const bool complete = TheConditions.IsSet("InstallComplete");
  if (page == "MainPage.xml" || (page == "InstallCompletePage.xml" && !complete)) {
    // The install thread works on the operation list and the conflict records: resetting them
    // under it would lose the install. (The install request's own failure page comes before any
    // install thread, and must reset.)
    if (IsInstallThreadRunning()) {
      Internal::LogPage("%s while the install runs: the engine is not reset", page.c_str());
      return result;
    }
    // Read before the reset, so that the detection below is decided by the condition as it stood
    // when the page was asked for.
    const bool again = TheConditions.IsSet("InstallAgainButtonClicked");
    ResetEngine();
    if (again) Installer::DetectInstalledProduct(TheConditions);
    // Makes the next InstallerInfo.xml load the file list again, even when FileListFirstTimeLoaded
    // is already set.
    TheConditions.SetCondition("OptionsChanged", true);
    return result;
  }
  if (page == "FindInstall.xml") {
    InstallTargetPath();
    return result;
  }
  if (page == "InstallerInfo.xml") {
    InstallTargetPath();
    // Worked out again on each visit, as InstallTargetPath sets the key in just one of its three
    // cases.
    Installer::GetInstallerState().uninstallRegistryKey = Installer::InstallerGetUninstallFolder();
    if (TheConditions.IsSet("OptionsChanged") || !TheConditions.IsSet("FileListFirstTimeLoaded")) {
      if (IsInstallThreadRunning()) {
        Internal::LogPage("%s while the install runs: the file list is not loaded again", page.c_str());
      } else {
        result.Merge(LoadFileList());
        // Both conditions are left untouched here, so coming back to the page tries the load
        // again. A level below kError goes on and counts as loaded.
        if (result.level >= InstallerStatus::kError) return result;  // the disk-space texts stay as they were
        TheConditions.SetCondition("OptionsChanged", false);
        TheConditions.SetCondition("FileListFirstTimeLoaded", true);
      }
    }
    // Scaled to billions with two decimals: 2,500,000,000 gives "2.50". It is set before the
    // Expand below, so that a text naming EstimatedDiskSpace gets the new number.
    PageLocalization.Set("EstimatedDiskSpace", Installer::FormatString("%0.2f", double(RequiredSpace()) * 1e-9).c_str());
    const int32_t problem = InstallFolderHasProblem();
    const std::string message = problem == 0 ? "{InstallEstimatedDiskSpace}" : Installer::InstallFolderErrorKey(problem);
    PageLocalization.Set("InstallEstimatedDiskSpaceInfo", PageLocalization.Expand(message.c_str()).c_str());
    return result;
  }
  if (page == "Installed.xml") {
    const std::string original = Installer::Symbols.Expand("{OriginalInstallPath}");
    PageLocalization.Set("OriginalInstallPath", Installer::PathToPosix(original).c_str());
  }
  return result;
}

// Opens the folder sheet when one of the two folder pages has come up with an install folder that
// has a problem; other pages are left alone.
void InstallerUI::AfterPageLoaded(const char* pageName) {
  const std::string page = pageName ? pageName : "";
  if (page != "InstallerInfo.xml" && page != "FindInstall.xml") return;
  if (InstallFolderHasProblem() == 0) return;
  eulaNextPage_ = page;
  // Raised before the sheet opens, so that a sheet ending at once still finds a pending command to
  // lower.
  BeginPendingCommand();  // the sheet's end lowers it again
  Installer::ChooseInstallFolder(true);
}

}  // namespace Corvanta::Frontend
