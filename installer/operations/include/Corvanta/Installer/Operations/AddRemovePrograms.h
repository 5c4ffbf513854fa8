// <add_remove_programs> and <update_add_remove_programs_version>: the product's entry in the
// system's list of installed programs. The data goes to the platform's services after the
// commit; this system keeps no such list, so they only answer OK. The entry is queued for the
// uninstall data all the same, so that an uninstall knows which entry to take away.
#pragma once
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

class CreateAddRemoveProgramsEntry : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  // Queues the uninstall line once the three texts are there.
  InstallerStatus Validate() override;
  // 1024 bytes, weight 32768.
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  InstallerStatus Execute() override;
  // The icon below the current target path, the uninstaller below the uninstall folder, the
  // target path as the install location and the displayed installer version.
  InstallerStatus Postflight() override;

  InstallerStatus SetProduct(const char* value);
  InstallerStatus SetIconPath(const char* value);
  InstallerStatus SetUninstallerPath(const char* value);

  const std::string& GetProduct() const { return product_; }
  const std::string& GetIconPath() const { return iconPath_; }
  const std::string& GetUninstallerPath() const { return uninstallerPath_; }

 private:
  std::string product_;
  std::string iconPath_;         // below the current target path
  std::string uninstallerPath_;  // below the uninstall folder
};

class UpdateAddRemoveProgramsVersion : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  InstallerStatus Validate() override;
  InstallerStatus Execute() override;
  InstallerStatus Postflight() override;

  InstallerStatus SetVersion(const char* value);
  InstallerStatus SetProduct(const char* value);

  const std::string& GetVersion() const { return version_; }
  const std::string& GetProduct() const { return product_; }

 private:
  std::string version_;
  std::string product_;
};

}  // namespace Corvanta::Installer
