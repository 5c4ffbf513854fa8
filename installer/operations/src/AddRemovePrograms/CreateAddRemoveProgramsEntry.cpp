/*
 * Enters a product in the system's add/remove-programs list after the install proper, and queues
 * the line by which the uninstaller takes it out again. The three attributes are expanded through
 * Symbols as they are set. Validate insists on all of them and adds the undo line to the installer
 * state's uninstallLines, so it has to run before the uninstall data is written. Execute does
 * nothing; Postflight builds the full paths and calls the system.
 */
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/AddRemovePrograms.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus CreateAddRemoveProgramsEntry::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<CreateAddRemoveProgramsEntry> parser{
      {"product", &CreateAddRemoveProgramsEntry::SetProduct},
      {"icon_path", &CreateAddRemoveProgramsEntry::SetIconPath},
      {"uninstaller_path", &CreateAddRemoveProgramsEntry::SetUninstallerPath},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus CreateAddRemoveProgramsEntry::SetProduct(const char* value) {
  product_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateAddRemoveProgramsEntry::SetIconPath(const char* value) {
  iconPath_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus CreateAddRemoveProgramsEntry::SetUninstallerPath(const char* value) {
  uninstallerPath_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

// The undo line is queued only after the three checks, so a refused entry leaves none behind. Each
// successful call appends another line: calling this twice would list the product twice.
InstallerStatus CreateAddRemoveProgramsEntry::Validate() {
  if (product_.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Product name left unspecified. {ContactTechSupport} (CreateAddRemoveProgramsEntry::Validate)"));
  if (iconPath_.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Path to icon file left unspecified. {ContactTechSupport} (CreateAddRemoveProgramsEntry::Validate)"));
  if (uninstallerPath_.empty())
    return InstallerStatus::MakeError(FormatLocalizedString(
        "Path to uninstaller left unspecified. {ContactTechSupport} (CreateAddRemoveProgramsEntry::Validate)"));
  // Built without a fixed buffer: a long name must not cut the line and spoil the uninstall file.
  GetInstallerState().uninstallLines.push_back("<uninstall_add_remove_programs product=\"" + XMLEscape(product_) +
                                               "\" />");
  return InstallerStatus::OK;
}

// Fixed estimates, the same for every product and independent of the attributes.
InstallerStatus CreateAddRemoveProgramsEntry::CalculateDiskSpaceAndInstallDuration() {
  diskSpace_ = 1024;
  weight_ = 32768.0f;
  return InstallerStatus::OK;
}

InstallerStatus CreateAddRemoveProgramsEntry::Execute() { return InstallerStatus::OK; }

InstallerStatus CreateAddRemoveProgramsEntry::Postflight() {
  // Stays empty when the page localisation has no such symbol; the entry is then requested with an
  // empty version.
  std::string version;
  if (PageLocalization.HasSymbol("DisplayedInstallerVersion"))
    version = PageLocalization.Expand("{DisplayedInstallerVersion}");
  // Both paths are joined by plain concatenation, so the folder must bring its own trailing
  // separator: "C:\Game\" and "game.ico" give "C:\Game\game.ico". The icon lies in the target
  // folder, the uninstaller in the uninstall folder.
  const std::string& target = GetInstallerState().targetPath;
  std::string iconPath = target + iconPath_;
  std::string uninstallerPath = GetUninstallFolder() + uninstallerPath_;
  return InstallerCreateAddRemoveProgramsEntry(product_.c_str(), iconPath.c_str(), uninstallerPath.c_str(),
                                               target.c_str(), version.c_str());
}

}  // namespace Corvanta::Installer
