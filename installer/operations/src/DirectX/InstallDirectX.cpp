/*
 * Checks the DirectX version during validation and reports from Execute what validation stored.
 * The setters fill the fields from the attributes, and Validate then looks for a DirectX folder or
 * a disc before it hands over to CheckVersion. When neither is found, the user may go on without
 * it, and the message about that waits in storedResult_. Validate therefore has to run after the
 * setters and before Execute.
 */
#include "Corvanta/Installer/Operations/InstallDirectX.h"

#include <cstdio>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Installer {

InstallerStatus InstallDirectX::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<InstallDirectX> parser{
      {"minimum_version", &InstallDirectX::SetMinimumVersion},
      {"version_string", &InstallDirectX::SetVersionString},
      {"using_cd_title", &InstallDirectX::SetDiscTitle},
      {"cd_file", &InstallDirectX::SetDiscFile},
      {"cd_name", &InstallDirectX::SetDiscName},
  };
  return CreateWithAttributes(place, attributes, parser);
}

// Both numbers are read as hexadecimal, so "10,9" gives 16 and 9. Text that does not start with a
// hexadecimal number leaves both at 0, which Validate refuses.
InstallerStatus InstallDirectX::SetMinimumVersion(const char* value) {
  std::string text = Symbols.Expand(value);
  unsigned first = 0, second = 0;
  // sscanf stores only what it read, so "9" leaves the second number 0.
  (void)std::sscanf(text.c_str(), "%x,%x", &first, &second);
  minimumFirst_ = first;
  minimumSecond_ = second;
  return InstallerStatus::OK;
}

InstallerStatus InstallDirectX::SetVersionString(const char* value) {
  versionString_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus InstallDirectX::SetDiscTitle(const char* value) {
  discTitle_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus InstallDirectX::SetDiscFile(const char* value) {
  discFile_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus InstallDirectX::SetDiscName(const char* value) {
  discName_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus InstallDirectX::Validate() {
  // Only the first number is tested: "0,5" counts as no minimum, while "9" alone passes with a
  // second number of 0.
  if (minimumFirst_ == 0)
    return InstallerStatus::MakeError(
        FormatLocalizedString("No minimum version specified. {ContactTechSupport} (InstallDirectX::Validate)"));

  std::string folder = GetBootstrapPath() + "DirectX\\";
  // A folder under the bootstrap path settles the search, and no disc is looked for.
  if (Corvanta::File::IsDirectory(folder.c_str())) return CheckVersion();

  // A disc is sought only when both its file and its name were given; the title may be empty. The
  // request comes second, so it is not made when the look-up already returns a path.
  if (!discFile_.empty() && !discName_.empty()) {
    // The start-up's look-up by its service: the file list has a second FindVolumeByName of the
    // same signature, and naming the flat call would link both.
    if (!GetStartupService().FindVolumeByName(discTitle_.c_str(), discFile_.c_str()).empty()) return CheckVersion();
    if (!InstallerRequestCD(discTitle_.c_str(), discFile_.c_str(), discName_.c_str()).empty()) return CheckVersion();
  }

  std::vector<InstallerStatus> messages{
      InstallerStatus(InstallerStatus::kWarning, FormatLocalizedString("{Folder%sNotFound}", "DirectX"),
                      InstallerStatus::NoAction)};
  std::string heading = FormatLocalizedString("{ConflictWarning}");
  std::string install = FormatLocalizedString("{Install}");
  std::string cancel = FormatLocalizedString("{Cancel}");
  // Any answer but 1 ends validation with a cancel status; 1 goes on without DirectX.
  if (ShowMessages(messages, heading.c_str(), install.c_str(), cancel.c_str(), 1) != 1)
    return InstallerStatus(InstallerStatus::kCancel, "", InstallerStatus::NoAction);
  // Validation itself succeeds here so that the install can continue; Execute hands out this
  // message later.
  storedResult_.Assign(InstallerStatus(InstallerStatus::kMessage,
                                       FormatLocalizedString("{ErrorInstallingDirectX} {Folder%sNotFound}", "DirectX"),
                                       InstallerStatus::NoAction));
  return InstallerStatus::OK;
}

// The result of the check goes back unchanged. The restart conditions depend on the flag alone, so
// they are set even when the result is an error.
InstallerStatus InstallDirectX::CheckVersion() {
  bool restartNeeded = false;
  InstallerStatus result = InstallerCheckDirectXVersion(static_cast<int>(minimumFirst_),
                                                        static_cast<int>(minimumSecond_), versionString_.c_str(),
                                                        &restartNeeded);
  // The conditions are only ever raised here: a check that needs no restart leaves them as they
  // were.
  if (restartNeeded) {
    TheConditions.SetCondition("PromptForRestart", true);
    TheConditions.SetCondition("RestartRequired", true);
  }
  return result;
}

InstallerStatus InstallDirectX::Execute() { return storedResult_; }

}  // namespace Corvanta::Installer
