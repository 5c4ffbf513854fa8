// An installer state whose install folder a test chooses.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Installer::OSServicesTest {

class FixedInstallFolder final : public InstallerStateService {
 public:
  explicit FixedInstallFolder(std::string folder) : folder_(std::move(folder)) { SetInstallerStateService(this); }
  ~FixedInstallFolder() override { SetInstallerStateService(nullptr); }
  std::string GetInstallFolder() override { return folder_; }

 private:
  std::string folder_;
};

}  // namespace Corvanta::Installer::OSServicesTest
