/*
 * Checks that a file or folder the install relies on is there, and answers with a warning or error
 * if it is not. That answer is prepared beforehand: it comes from the warning or error attribute,
 * or from the default that Validate builds, so Validate must run before ConflictCheck.
 * ConflictCheck looks on disk under the target scope when archive list 0 is empty, and inside the
 * archives otherwise. Execute has nothing to do.
 */
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/Operations/RequiredItems.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Lock.h"

namespace Corvanta::Installer {

InstallerStatus MustExist::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<MustExist> parser{
      {"path", &MustExist::SetPath},
      {"type", &MustExist::SetItemType},
      {"warning", &MustExist::SetWarning},
      {"error", &MustExist::SetError},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus MustExist::SetPath(const char* value) {
  path_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus MustExist::SetItemType(const char* value) {
  // A keyword, matched as written.
  static const NameTable types{{"file", kFile}, {"folder", kFolder}};
  uint32_t type;
  // An unknown word ends the parse with an error and leaves the type unchanged.
  if (!types.Lookup(value, &type))
    return InstallerStatus::MakeError(
        FormatLocalizedString("Unrecognized item type \"%s\". {ContactTechSupport} (MustExist::SetItemType)", value));
  type_ = int32_t(type);
  return InstallerStatus::OK;
}

InstallerStatus MustExist::SetWarning(const char* value) {
  // The warning and error attributes fill the same field, which ConflictCheck returns when the
  // item is missing.
  missingResult_.Assign(InstallerStatus::MakeWarning(Symbols.Expand(value)));
  return InstallerStatus::OK;
}

InstallerStatus MustExist::SetError(const char* value) {
  missingResult_.Assign(InstallerStatus::MakeError(Symbols.Expand(value)));
  return InstallerStatus::OK;
}

InstallerStatus MustExist::Validate() {
  if (path_.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("Path not specified. {ContactTechSupport} (MustExist::Validate)"));
  if (type_ == kNotGiven)
    return InstallerStatus::MakeError(
        FormatLocalizedString("Type not specified. {ContactTechSupport} (MustExist::Validate)"));
  // A level below warning means that neither attribute was given. The default is an error that
  // names the path as the element wrote it, without the target folder.
  if (missingResult_.level < InstallerStatus::kWarning)
    missingResult_.Assign(InstallerStatus::MakeErrorWithAction(
        FormatLocalizedString(type_ == kFile ? "{RequiredFile%sMissing}" : "{RequiredFolder%sMissing}",
                              PathToPosix(path_).c_str()),
        InstallerStatus::Action{InstallerStatus::kActionOpen, {}}));
  return InstallerStatus::OK;
}

InstallerStatus MustExist::ConflictCheck() {
  InstallerState& state = GetInstallerState();
  bool inArchives;
  {
    // The lock covers only the look at the list and is released before the slower disk or archive
    // access.
    Lock::ScopedLock guard(state.GetLock());
    inArchives = !state.GetArchiveList(0).empty();
  }

  if (!inArchives) {
    std::string fullPath;
    InstallerStatus joined = JoinScopedPath(state.targetPath, path_, "MustExist::ConflictCheck", &fullPath);
    // A path that climbs out of the target folder gives the join's own error, even if the element
    // asked only for a warning.
    if (joined.level >= InstallerStatus::kError) return joined;
    const std::string onDisk = PathToPosix(fullPath);
    // The kind must match as well: a folder standing where a file is required counts as missing,
    // and so does a file in place of a folder.
    if (type_ == kFile) return File::IsFile(onDisk.c_str()) ? InstallerStatus::OK : missingResult_;
    if (type_ == kFolder) return File::IsDirectory(onDisk.c_str()) ? InstallerStatus::OK : missingResult_;
    return InstallerStatus::OK;
  }

  if (type_ != kFile)
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Only 'file' type is supported with an archive. {ContactTechSupport} (MustExist::ConflictCheck)"));
  // The name as the element gives it: archives hold relative names, the scope plays no part. The
  // archive library's own reason is not shown, only whether the file opened.
  VRKFile file;
  // Opening the file is the existence test, on the same handle 0 whose list was examined above. A
  // mere warning from the open already counts as missing.
  InstallerStatus opened = file.Open(path_.c_str(), ArchiveHandle(0));
  if (opened.level >= InstallerStatus::kWarning) return missingResult_;
  (void)file.Close();  // only read; nothing a failed close could lose
  return InstallerStatus::OK;
}

InstallerStatus MustExist::Execute() { return InstallerStatus::OK; }

}  // namespace Corvanta::Installer
