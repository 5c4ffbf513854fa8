// <install_directx>: the check that the product's DirectX folder, or the disc that carries it, is
// at hand. Nothing is installed or run on this system; all the work is done while the file list
// is validated, and "executing" only reports what validation noted.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

class InstallDirectX : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  // Needs a minimum version; then the "DirectX" folder beside the installer, else the disc
  // (looked up, then asked for), else the user's choice to go on without it or to cancel; then
  // the platform's version check, whose restart request becomes two persistent conditions.
  InstallerStatus Validate() override;
  // What validation stored: OK, or the MESSAGE that the install went on without DirectX.
  InstallerStatus Execute() override;

  // "minimum_version": two hexadecimal numbers "first,second"; one that cannot be read stays 0.
  InstallerStatus SetMinimumVersion(const char* value);
  InstallerStatus SetVersionString(const char* value);
  InstallerStatus SetDiscTitle(const char* value);
  InstallerStatus SetDiscFile(const char* value);
  InstallerStatus SetDiscName(const char* value);

  uint32_t GetMinimumVersionFirst() const { return minimumFirst_; }
  uint32_t GetMinimumVersionSecond() const { return minimumSecond_; }
  const std::string& GetVersionString() const { return versionString_; }
  const std::string& GetDiscTitle() const { return discTitle_; }
  const std::string& GetDiscFile() const { return discFile_; }
  const std::string& GetDiscName() const { return discName_; }

 private:
  InstallerStatus CheckVersion();

  InstallerStatus storedResult_;
  uint32_t minimumFirst_ = 0;
  uint32_t minimumSecond_ = 0;
  std::string versionString_;
  std::string discTitle_;  // the volume name; empty matches any disc
  std::string discFile_;   // a file that must be on the disc
  std::string discName_;   // the name the disc request shows
};

}  // namespace Corvanta::Installer
