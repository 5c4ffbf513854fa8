#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Repack/ReadRetry.h"
#include "Corvanta/Installer/State/Engine.h"

namespace Corvanta::Installer {

bool RequestInstallerDataMedium(ReadRetryState& state, bool requestMedium, bool& reopen) {
  (void)state;
  if (!requestMedium) return false;
  // A user who asked to stop is not asked for a disc; the read gives up instead.
  if (GetInstallerEngine().IsStopRequested()) return false;
  if (!InstallerProductData.HasSymbol("MacOS_InstallerData")) return false;
  const std::string medium = InstallerProductData.Expand("{MacOS_InstallerData}");
  const std::string displayName = StringGetField(medium.c_str(), ':', 0);
  const std::string volumeName = StringGetField(medium.c_str(), ':', 1);
  const std::string markerFile = StringGetField(medium.c_str(), ':', 2);
  // No volume named: the installer's data lie beside it, on no medium of their own that could be
  // asked for (a request for a nameless one would wait for what never comes).
  if (volumeName.empty()) return false;
  // The disc is there and reads still fail: asking for it would not help.
  if (!FindVolumeByName(volumeName.c_str(), markerFile.c_str()).empty()) return false;
  if (InstallerRequestCD(volumeName.c_str(), markerFile.c_str(), displayName.c_str()).empty()) return false;
  reopen = true;
  return true;
}

}  // namespace Corvanta::Installer
