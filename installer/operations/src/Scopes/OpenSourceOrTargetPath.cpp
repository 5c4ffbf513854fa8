/*
 * Turns a location keyword into a folder and makes it the source or target scope for the elements
 * that follow. ParseAttributes stores the keyword's number, ResolveLocation finds the folder in
 * the installer state or asks the system for it, and the concrete class's SetScopePath stores it.
 * This is repeated in validation, conflict check, preflight, execution and postflight, so list
 * order decides which scope an element sees.
 */
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Operations/Scopes.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

// One table for both classes: the later of "location" and "destination" wins.
InstallerStatus OpenSourceOrTargetPath::ParseAttributes(OpenSourceOrTargetPath& operation,
                                                        const char* const* attributes) {
  static const AttributeParser<OpenSourceOrTargetPath> parser{
      {"location", &OpenSourceOrTargetPath::SetLocation},
      {"destination", &OpenSourceOrTargetPath::SetLocation},
  };
  return parser.Parse(operation, attributes);
}

InstallerStatus OpenSourceOrTargetPath::SetLocation(const char* value) {
  static const NameTable locations{
      {"root", kRoot},
      {"user", kUser},
      {"uninstall", kUninstall},
      {"desktop", kDesktop},
      {"start_menu", kStartMenu},
      {"start_menu_user", kStartMenuUser},
      {"start_menu_user_root", kStartMenuUserRoot},
      {"my_documents_user", kMyDocumentsUser},
      {"appdata_user", kAppDataUser},
      {"appdata_common", kAppDataCommon},
  };
  uint32_t location;
  // The keyword is looked up without symbol expansion, unlike the path attributes of other
  // elements. An unknown one leaves the location unchanged.
  if (!locations.Lookup(value, &location))
    return InstallerStatus::MakeError(
        FormatString("Unrecognized location \"%s\". (OpenSourceOrTargetPath::SetLocation)", value));
  location_ = int32_t(location);
  return InstallerStatus::OK;
}

// Answers false, with *folder untouched, for a number that has no folder.
bool OpenSourceOrTargetPath::ResolveLocation(int32_t location, std::string* folder) {
  const InstallerState& state = GetInstallerState();
  switch (location) {
    // The target scope as it stands now: a source element copies it, and a target element keeps
    // it. With a target of "Games/", "root" makes the source "Games/" too.
    case kRoot:
      *folder = state.targetPath;
      return true;
    case kUser:
    // No start menu or per-user application-data folders exist here: the product's files for them
    // go into the install folder.
    case kStartMenu:
    case kStartMenuUser:
    case kStartMenuUserRoot:
    case kAppDataUser:
    case kAppDataCommon:
      *folder = state.installFolder;
      return true;
    case kUninstall:
      *folder = state.uninstallRegistryKey;  // the uninstall folder, chosen with the install folder
      return true;
    case kDesktop:
      *folder = InstallerGetDesktopFolder();
      return true;
    case kMyDocumentsUser:
      *folder = InstallerGetApplicationSupportFolder();
      // An empty scope would switch off the check that keeps relative paths inside their folder,
      // so the install folder steps in.
      if (folder->empty()) *folder = state.installFolder;
      return true;
    default:
      return false;
  }
}

// If the location has no folder, the error is returned and the previous scope stays in force.
InstallerStatus OpenSourceOrTargetPath::InternalExecute() {
  std::string folder;
  if (!ResolveLocation(location_, &folder))
    return InstallerStatus::MakeError("Unknown target location. (OpenSourceOrTargetPath::InternalExecute)");
  return SetScopePath(folder.c_str());
}

InstallerStatus OpenSourceOrTargetPath::Validate() {
  if (location_ == kNone)
    return InstallerStatus::MakeError(
        FormatLocalizedString("Location not specified. {ContactTechSupport} (OpenSourceOrTargetPath::Validate)"));
  // The scope is set during validation too, so elements later in the list are validated with it in
  // place.
  return InternalExecute();
}

// The paths are empty while disk space is calculated: nothing there may depend on them.
InstallerStatus OpenSourceOrTargetPath::ConflictCheck() { return InternalExecute(); }
// The folder is worked out afresh in each phase, not remembered, so an install folder chosen after
// validation is picked up.
InstallerStatus OpenSourceOrTargetPath::Preflight() { return InternalExecute(); }
InstallerStatus OpenSourceOrTargetPath::Execute() { return InternalExecute(); }
InstallerStatus OpenSourceOrTargetPath::Postflight() { return InternalExecute(); }

}  // namespace Corvanta::Installer
