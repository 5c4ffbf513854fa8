#include "Corvanta/Installer/Bridge.h"
#include "Corvanta/Installer/Services.h"
#include "Services/ServicesInternal.h"
#include "Services/ServicesTesting.h"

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
