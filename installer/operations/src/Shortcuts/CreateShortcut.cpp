// create_shortcut: a link registered as a file of the install and written after the commit.
#include "Corvanta/Installer/Operations/CreateShortcut.h"

#include <cstdlib>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {
namespace {

// Decimal text as a flag: leading blanks, a sign, digits; no digits reads as 0.
bool ParseFlag(const char* text) { return std::strtoll(Symbols.Expand(text).c_str(), nullptr, 10) != 0; }

// The last component of a path of either form, trailing separators removed first.
std::string LastComponent(const std::string& path) {
  const std::string trimmed = PathTrimTrailingSeparators(path);
  // Both separators count, so "C:\Games\Tool.exe" and "C:/Games/Tool.exe" both give "Tool.exe";
  // text without a separator is returned whole.
  const size_t slash = trimmed.find_last_of("/\\");
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

// A result of WARNING or worse as a SUCCESS that keeps its message, for an optional shortcut.
InstallerStatus Optional(const InstallerStatus& result) {
  // Levels are compared by order, so anything below a warning passes through unchanged.
  if (result.level < InstallerStatus::kWarning) return result;
  return InstallerStatus(InstallerStatus::kSuccess, result.message, InstallerStatus::NoAction);
}

}  // namespace

// Pairs each attribute name with the setter that receives its raw text. The table is a
// function-local static, built on the first call and shared by later ones.
InstallerStatus CreateShortcut::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<CreateShortcut> parser{
      {"origin", &CreateShortcut::SetOrigin},
      {"path", &CreateShortcut::SetPath},
      {"shortcut_name", &CreateShortcut::SetShortcutName},
      {"tooltip", &CreateShortcut::SetTooltip},
      {"is_desktop_shortcut", &CreateShortcut::SetIsDesktopShortcut},
      {"conflict", &CreateShortcut::SetConflict},
      {"uninstall", &CreateShortcut::SetUninstall},
      {"optional", &CreateShortcut::SetOptional},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus CreateShortcut::SetOrigin(const char* value) {
  // Unlike the other setters, this one looks up the text as given, without expanding symbols in
  // it.
  static const NameTable origins{{"source", kSource}, {"user", kUser}, {"uninstall", kUninstall}};
  // Left unset on purpose: it is read only after Lookup has reported success.
  uint32_t origin;
  if (origins.Lookup(value, &origin)) {
    origin_ = int32_t(origin);
    return InstallerStatus::OK;
  }
  return InstallerStatus::MakeError(
      FormatLocalizedString("Unrecognized shortcut origin \"%s\". {ContactTechSupport} (CreateShortcut::SetOrigin)", value));
}

InstallerStatus CreateShortcut::SetPath(const char* value) {
  path_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateShortcut::SetShortcutName(const char* value) {
  shortcutName_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateShortcut::SetTooltip(const char* value) {
  tooltip_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateShortcut::SetIsDesktopShortcut(const char* value) {
  // ParseFlag wants a number: "1" and "-1" turn the flag on, while "0", "true" and an empty text
  // leave it off.
  isDesktopShortcut_ = ParseFlag(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateShortcut::SetConflict(const char* value) {
  return ConflictResolution::Parse(conflict_, Symbols.Expand(value).c_str());
}

InstallerStatus CreateShortcut::SetUninstall(const char* value) {
  return uninstall_.SetUninstallType(Symbols.Expand(value).c_str());
}

InstallerStatus CreateShortcut::SetOptional(const char* value) {
  optional_ = ParseFlag(value);
  return InstallerStatus::OK;
}

// Runs on the expanded values, so an attribute whose symbols expand to nothing is refused like one
// left out. Each message names the shortcut by the other value; when both are empty, the missing
// source path is the one reported.
InstallerStatus CreateShortcut::Validate() {
  if (path_.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Shortcut source path for \"%s\" not specified. {ContactTechSupport} (CreateShortcut::Validate)",
        PathToPosix(shortcutName_).c_str()));
  if (shortcutName_.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Shortcut path for \"%s\" not specified. {ContactTechSupport} (CreateShortcut::Validate)",
        PathToPosix(path_).c_str()));
  return uninstall_.ValidateForFile();
}

InstallerStatus CreateShortcut::CalculateDiskSpaceAndInstallDuration() {
  // Fixed figures: neither the target nor the link is measured.
  SetDiskSpace(2048);
  SetWeight(32768.0f);
  return InstallerStatus::OK;
}

// ConflictCheck and Postflight both resolve their paths here, so the link written at the end is
// the one that was registered, as long as the state's folders stay the same. operation only names
// the caller for JoinScopedPath.
InstallerStatus CreateShortcut::BuildPaths(const char* operation, std::string* source, std::string* shortcut) const {
  const InstallerState& state = GetInstallerState();
  // An origin other than kUser or kUninstall falls to the source path. With "user" and a path of
  // "bin/tool.exe", for instance, the link points to that file below installFolder.
  const std::string& origin =
      origin_ == kUser ? state.installFolder : origin_ == kUninstall ? state.uninstallRegistryKey : state.sourcePath;
  InstallerStatus result = JoinScopedPath(origin, path_, operation, source);
  // A refused source leaves *shortcut untouched, so callers must check the level before they use
  // either path.
  if (result.level >= InstallerStatus::kError) return result;
  return JoinScopedPath(state.targetPath, shortcutName_, operation, shortcut);
}

// Registers the link's path with the conflict manager after making sure that its source will exist
// once this pass is done. Nothing is written to disk here. For an optional shortcut, every failure
// on the way, a refused path included, ends as a success that keeps its message.
InstallerStatus CreateShortcut::ConflictCheck() {
  std::string source, shortcut;
  InstallerStatus result = BuildPaths("CreateShortcut::ConflictCheck", &source, &shortcut);
  if (result.level < InstallerStatus::kError) {
    ConflictManager& manager = ConflictManager::Get();
    // The manager keeps its answers by pass, so the same number must go into the lookup and the
    // registration.
    const uint32_t pass = uint32_t(GetInstallerState().passNumber);
    // What an earlier element makes counts as there, what it deletes does not.
    if (manager.GetObjectTypeAfterPass(pass, source.c_str()) == ConflictManager::ObjectType::None)
      result = InstallerStatus::MakeError(
          FormatLocalizedString("{CouldntCreateShortcut%s}", PathToPosix(shortcut).c_str()) + " " +
          FormatLocalizedString("{File%sNotFound}", LastComponent(source).c_str()));
    else
      result = manager.AddFileOrWarn(pass, shortcut.c_str(), &uninstall_, conflict_, optional_);
  }
  return optional_ ? Optional(result) : result;
}

// Nothing to do in this phase: the link is written by Postflight, when the files it may point to
// have been committed.
InstallerStatus CreateShortcut::Execute() { return InstallerStatus::OK; }

// Writes the link itself. The files are already committed at this point, so trouble is reported as
// a warning at most and does not fail the install.
InstallerStatus CreateShortcut::Postflight() {
  std::string source, shortcut;
  InstallerStatus result = BuildPaths("CreateShortcut::Postflight", &source, &shortcut);
  // A path refused at the conflict check registered nothing and was reported there.
  if (result.level >= InstallerStatus::kError) return InstallerStatus::OK;
  ConflictManager& manager = ConflictManager::Get();
  const uint32_t pass = uint32_t(GetInstallerState().passNumber);
  // ConflictCheck turns a failed registration of an optional shortcut into a success, so the
  // status cannot tell whether the path was taken. The manager is asked instead, and without a
  // registered file no link is written.
  if (optional_ && !manager.IsCreatedFile(pass, shortcut.c_str())) return InstallerStatus::OK;
  if (manager.IsChangedInLaterPass(pass, shortcut.c_str())) return InstallerStatus::OK;  // that pass's shortcut
  // A type of 0 is treated as a missing source. The conflict check only predicted that the source
  // would be there; this looks at the disk.
  if (File::GetFileType(PathToPosix(source).c_str()) == 0)
    return InstallerStatus(
        InstallerStatus::kWarning,
        FormatLocalizedString("{CouldntCreateShortcut%s} ", shortcutName_.c_str()) +
            FormatLocalizedString("{File%sNotFound} {ContactTechSupport} (CreateShortcut::Postflight)",
                                  PathToPosix(source).c_str()),
        InstallerStatus::NoAction);
  // Both paths are handed over as BuildPaths made them, without the POSIX conversion used for the
  // file test above.
  result = InstallerCreateShortcut(source.c_str(), shortcut.c_str(), tooltip_.c_str());
  // An error is lowered to a warning with its message kept; lower levels go back as they are.
  if (result.level >= InstallerStatus::kError)
    return InstallerStatus(InstallerStatus::kWarning, result.message, InstallerStatus::NoAction);
  return result;
}

}  // namespace Corvanta::Installer
