/*
 * Turns a delete element of the file list into removals planned with the conflict manager. The
 * setters fill in type, path, warning text and flags, Validate refuses a file without a path, and
 * ConflictCheck joins the path to the source or target scope and asks for the removal at the
 * current pass. Execute does nothing itself. The pass number and both scope paths come from the
 * shared installer state, so the elements that set them must come earlier in the list.
 */
#include "Attributes/AttributeValues.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/Folders.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus DeleteFile::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<DeleteFile> parser{
      {"type", &DeleteFile::SetType},
      {"path", &DeleteFile::SetPath},
      {"warning", &DeleteFile::SetWarning},
      {"optional", &DeleteFile::SetOptional},
      {"__use_source_path__", &DeleteFile::SetUseSourcePath},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus DeleteFile::SetType(const char* value) {
  // A keyword, matched as written.
  static const NameTable types{{"file", kFile}, {"folder", kFolder}, {"recursive_folder", kRecursiveFolder}};
  uint32_t type;
  if (!types.Lookup(value, &type))
    return InstallerStatus::MakeError(FormatString("Unrecognized delete type \"%s\". (DeleteFile::SetType)", value));
  type_ = int32_t(type);
  return InstallerStatus::OK;
}

InstallerStatus DeleteFile::SetPath(const char* value) {
  path_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus DeleteFile::SetWarning(const char* value) {
  warning_ = InstallerStatus::MakeWarning(Symbols.Expand(value));
  return InstallerStatus::OK;
}

InstallerStatus DeleteFile::SetOptional(const char* value) {
  optional_ = AttributeIsTrue(value);
  return InstallerStatus::OK;
}

InstallerStatus DeleteFile::SetUseSourcePath(const char* value) {
  useSourcePath_ = AttributeIsTrue(value);
  return InstallerStatus::OK;
}

InstallerStatus DeleteFile::Validate() {
  // Only a file must have a path. With an empty path inside a scope, "folder" names the scope
  // folder itself, while "recursive_folder" is refused later by the join in ConflictCheck.
  if (path_.empty() && type_ == kFile)
    return InstallerStatus::MakeError(
        FormatLocalizedString("Path not specified. {ContactTechSupport} (DeleteFile::Validate)"));
  return InstallerStatus::OK;
}

InstallerStatus DeleteFile::CalculateDiskSpaceAndInstallDuration() {
  diskSpace_ = 0;
  weight_ = 1024.0f;
  return InstallerStatus::OK;
}

InstallerStatus DeleteFile::ConflictCheck() {
  InstallerState& state = GetInstallerState();
  ConflictManager& manager = ConflictManager::Get();
  const uint32_t pass = uint32_t(state.passNumber);
  // The result starts from the element's own warning, so that a removal that succeeds still
  // carries it; the manager's answers are merged into it.
  InstallerStatus result = warning_;

  // A whole scope folder (the user's desktop or home, say) is never the file list's to wipe.
  std::string fullPath;
  InstallerStatus joined =
      JoinScopedPath(useSourcePath_ ? state.sourcePath : state.targetPath, path_, "DeleteFile::ConflictCheck",
                     &fullPath, type_ == kRecursiveFolder ? ScopeRoot::kRefused : ScopeRoot::kAllowed);
  if (joined.level >= InstallerStatus::kError) return joined;

  if (type_ == kFile) {
    // An optional file that would not exist as a file at this pass is skipped: nothing is planned,
    // and the element's warning is dropped too.
    if (optional_ && manager.GetObjectTypeAfterPass(pass, fullPath.c_str()) != ConflictManager::ObjectType::File)
      return InstallerStatus::OK;
    return result.Merge(manager.DeleteFile(pass, fullPath.c_str()));
  }

  if (type_ == kFolder) {
    // Starts as true so that a query which fails without setting it returns its own error below,
    // not the "not empty" one.
    bool empty = true;
    result.Merge(manager.IsFolderEmptyAtPass(pass, fullPath.c_str(), &empty));
    if (result.level >= InstallerStatus::kError || !empty) {
      // For an optional folder both a failed query and leftover contents count as nothing to do.
      if (optional_) return InstallerStatus::OK;
      if (!empty)
        result.Assign(InstallerStatus::MakeErrorWithAction(
            FormatLocalizedString("{ErrorDeletingFolder%s} {ContactTechSupport} (DeleteFile::ConflictCheck/not empty)",
                                  PathToPosix(fullPath).c_str()),
            InstallerStatus::Action{InstallerStatus::kActionFolderNotEmpty, {}}));
      return result;
    }
    // Empty at this pass: deleted as a whole folder is.
  }

  // Reached by a recursive folder, contents and all, and by a plain folder found empty above.
  if (optional_ && manager.GetObjectTypeAfterPass(pass, fullPath.c_str()) != ConflictManager::ObjectType::Folder)
    return InstallerStatus::OK;
  return result.Merge(manager.DeleteFolder(pass, fullPath.c_str()));
}

InstallerStatus DeleteFile::Execute() { return InstallerStatus::OK; }

}  // namespace Corvanta::Installer
