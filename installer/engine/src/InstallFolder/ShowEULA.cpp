// The licence agreement. Its first sheet also starts the unpacking of the UI data, which the
// user's reading time covers.
#include <string>

#include "Corvanta/Installer/Engine/DataUnpacking.h"
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/Engine/UsageReport.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {

void OnEULAResult(int32_t button) { GetInstallerEngine().SetEULAAgreed(button == 1); }

InstallerStatus ShowEULA() {
  ReportStatString("stg", "eula");
  InstallerStatus status;
  const std::string path = ResolveDataPath("EULA.html", status, true);
  if (IsError(status)) return status;  // no sheet; the earlier answer stands
  (void)StartUIDataUnpack();  // false: an earlier sheet started it
  const std::string agree = FormatLocalizedString("{Agree}");
  const std::string disagree = FormatLocalizedString("{Disagree}");
  InstallerShowRtfSheet(path.c_str(), agree.c_str(), disagree.c_str(), OnEULAResult, true);
  return status;
}

}  // namespace Corvanta::Installer
