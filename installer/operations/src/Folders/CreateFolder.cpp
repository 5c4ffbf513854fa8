/*
 * Registers a folder with the conflict manager for the current pass and touches no disk itself.
 * The setters collect the path, the conflict strategy and the uninstall rule, Validate checks that
 * rule, and ConflictCheck joins the path to the target and registers the result. Preflight and
 * Execute have nothing left to do, so the setters must have run before ConflictCheck.
 */
#include "Attributes/AttributeValues.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/Folders.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus CreateFolder::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<CreateFolder> parser{
      {"path", &CreateFolder::SetPath},
      {"conflict", &CreateFolder::SetConflict},
      {"uninstall", &CreateFolder::SetUninstall},
      {"option_message", &CreateFolder::SetOptionMessage},
      {"grant_everyone", &CreateFolder::SetGrantEveryone},
      {"optional", &CreateFolder::SetOptional},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus CreateFolder::SetPath(const char* value) {
  path_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

// The status of Parse is passed on, so an unknown strategy is reported while the attributes are
// read; conflict_ then holds warn.
InstallerStatus CreateFolder::SetConflict(const char* value) {
  return ConflictResolution::Parse(conflict_, Symbols.Expand(value).c_str());
}

InstallerStatus CreateFolder::SetUninstall(const char* value) {
  return uninstall_.SetUninstallType(Symbols.Expand(value).c_str());
}

// The message is stored in the same uninstall_ object that SetUninstall fills, and Validate checks
// that object as a whole.
InstallerStatus CreateFolder::SetOptionMessage(const char* value) {
  uninstall_.option_message = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateFolder::SetGrantEveryone(const char* value) {
  grantEveryone_ = AttributeIsTrue(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateFolder::SetOptional(const char* value) {
  optional_ = AttributeIsTrue(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateFolder::Validate() { return uninstall_.ValidateForFolder(); }

InstallerStatus CreateFolder::ConflictCheck() {
  InstallerState& state = GetInstallerState();
  std::string fullPath;
  // Replacing a folder deletes everything in it: the scope folder itself (the user's desktop or
  // home, say) is not the file list's to empty.
  InstallerStatus result =
      JoinScopedPath(state.targetPath, path_, "CreateFolder::ConflictCheck", &fullPath,
                     conflict_.strategy == ConflictResolution::replace ? ScopeRoot::kRefused : ScopeRoot::kAllowed);
  // This return comes before the optional flag is looked at, so a path that cannot be joined stops
  // an optional folder too.
  if (result.level >= InstallerStatus::kError) return result;
  // The folder and its ancestors count as required in the record whatever the element says, so
  // the element's own optional flag only softens the answer here.
  result = ConflictManager::Get().AddFolderOrWarn(uint32_t(state.passNumber), fullPath.c_str(), &uninstall_,
                                                  conflict_, false, grantEveryone_);
  // For an optional folder, a warning or anything above it becomes a success that keeps its
  // message but drops its action. Lower levels pass through unchanged, as does every result of a
  // folder that is not optional.
  if (optional_ && result.level >= InstallerStatus::kWarning)
    result = InstallerStatus(InstallerStatus::kSuccess, result.message, InstallerStatus::NoAction);
  return result;
}

InstallerStatus CreateFolder::Preflight() { return InstallerStatus::OK; }
InstallerStatus CreateFolder::Execute() { return InstallerStatus::OK; }

}  // namespace Corvanta::Installer
