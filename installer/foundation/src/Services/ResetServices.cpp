/*
 * Puts every service set here back to its built-in default, so one test's replacements do not
 * reach the next.
 */
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Test/ServicesTesting.h"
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
  // Emptying the slot leaves the default engine's flag as it was, so it is cleared separately.
  Internal::ResetDefaultEngineState();
}

}  // namespace Corvanta::Installer::Testing
