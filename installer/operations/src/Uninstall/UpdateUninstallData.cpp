// update_uninstall_data: rewrites an earlier install's uninstall data file for this install.
#include "Corvanta/Error.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/UninstallData.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Uninstall/UninstallDataInternal.h"

namespace Corvanta::Installer {

InstallerStatus UpdateUninstallData::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<UpdateUninstallData> parser{{"path", &UpdateUninstallData::SetPath}};
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus UpdateUninstallData::SetPath(const char* value) {
  path_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus UpdateUninstallData::Validate() {
  // Tested after symbol expansion, so a path that expands to nothing is refused too.
  if (path_.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("Path not specified. {ContactTechSupport} (UpdateUninstallData::Validate)"));
  return InstallerStatus::OK;
}

InstallerStatus UpdateUninstallData::CalculateDiskSpaceAndInstallDuration() {
  // The same fixed estimate as for CreateUninstallData; the old file is not measured.
  SetDiskSpace(65536);
  SetWeight(262144.0f);
  return InstallerStatus::OK;
}

// Decides whether there is an old data file to rewrite and, if so, registers its replacement.
// Having none is no error: nothingToUpdate_ is set, nothing is registered, and Execute returns at
// once.
InstallerStatus UpdateUninstallData::ConflictCheck() {
  InstallerState& state = GetInstallerState();
  // Without a target folder there is no place where old data could lie, so the path is not even
  // built.
  if (state.targetPath.empty()) {
    nothingToUpdate_ = true;
    return InstallerStatus::OK;
  }
  std::string fullPath;
  InstallerStatus result = UninstallDataPath(path_, "UpdateUninstallData::ConflictCheck", &fullPath);
  if (result.level >= InstallerStatus::kError) return result;
  ConflictManager& manager = ConflictManager::Get();
  const uint32_t pass = uint32_t(state.passNumber);
  // Asks for the state before this pass, because only a file that was there already holds data to
  // merge.
  if (manager.GetObjectTypeBeforePass(pass, fullPath.c_str()) != ConflictManager::ObjectType::File) {
    nothingToUpdate_ = true;
    return InstallerStatus::OK;
  }
  return manager.AddFileOrWarn(pass, fullPath.c_str(), &UninstallInfo::kDefer, ConflictResolution::kReplace, false);
}

// Rewrites the old data file into this pass's new one through UninstallXMLUpdater. If that fails,
// the old data is carried over unchanged and the install goes on with a warning; only a failed
// copy is an error.
InstallerStatus UpdateUninstallData::Execute() {
  if (nothingToUpdate_) return InstallerStatus::OK;
  std::string fullPath;
  InstallerStatus result = UninstallDataPath(path_, "UpdateUninstallData::Execute", &fullPath);
  if (result.level >= InstallerStatus::kError) return result;
  ConflictManager& manager = ConflictManager::Get();
  const uint32_t pass = uint32_t(GetInstallerState().passNumber);
  // The two lookups differ in time: the first gives the file as it was before this pass and is
  // read, the second gives the place of this pass's version and is written.
  const std::string oldPath = PathToPosix(manager.GetPathBeforePass(pass, fullPath.c_str()));
  const std::string newPath = PathToPosix(manager.GetPathAtPass(pass, fullPath.c_str()));
  {
    // The constructor collects the conflict manager's results, so the updater must not be built
    // before the other writers have finished. The inner scope destroys it before the fallback copy
    // below writes to newPath.
    UninstallXMLUpdater updater;
    // The output path is handed over only once the old file has loaded, and Close is called only
    // if Create succeeded.
    result = updater.LoadFromFile(oldPath.c_str());
    if (result.level < InstallerStatus::kError) {
      result.Merge(updater.Create(newPath.c_str()));
      if (result.level < InstallerStatus::kError) result.Merge(updater.Close());
    }
  }
  // A warning from the rewrite counts as done and is returned as it is; only an error leads to the
  // copy.
  if (result.level < InstallerStatus::kError) return result;

  // The commit puts the new file in the place of the old one: it must then hold the old data
  // unchanged rather than nothing or a part of the rewrite. Only when even that copy fails does
  // the install stop, so that its rollback keeps the old file.
  if (!File::Copy(oldPath.c_str(), newPath.c_str(), true))
    return InstallerStatus::MakeError(FormatLocalizedString(
        "%s {Error%dWriting%s} {ContactTechSupport} (UpdateUninstallData::Execute)", result.message.c_str(),
        int(Error::GetLastError()), newPath.c_str()));
  // The message still tells why the rewrite failed, but the level drops to a warning because the
  // old data survives in the new file.
  return InstallerStatus(InstallerStatus::kWarning, result.message, InstallerStatus::NoAction);
}

}  // namespace Corvanta::Installer
