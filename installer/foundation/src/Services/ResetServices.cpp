#include "Corvanta/Installer/Bridge.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"
#include "Corvanta/Installer/Services.h"
#include "Services/ServicesInternal.h"

namespace Corvanta::Installer::Testing {

void ResetServices() {
  SetStartupService(nullptr);
  SetInstallerStateService(nullptr);
  SetEngineService(nullptr);
  SetSheetPresenter(nullptr);
  SetUsageReport(nullptr);
  SetDataFileLocator(nullptr);
  SetBridge(nullptr);
  Internal::ResetDefaultEngineState();
}

}  // namespace Corvanta::Installer::Testing
