#include "Corvanta/Installer/Bridge.h"
#include "Corvanta/Installer/ReadRetry.h"
#include "Corvanta/Installer/Services.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"

namespace Corvanta::Installer {

bool RequestInstallerDataMedium(ReadRetryState&, bool requestMedium, bool& reopen) {
  if (!requestMedium || !InstallerProductData.HasSymbol("MacOS_InstallerData")) return false;
  // "display name:volume name:marker file", taken from one expansion.
  std::string medium = InstallerProductData.Expand("{MacOS_InstallerData}");
  std::string displayName = StringGetField(medium.c_str(), ':', 0);
  std::string volumeName = StringGetField(medium.c_str(), ':', 1);
  std::string markerFile = StringGetField(medium.c_str(), ':', 2);
  // The disc is there and still cannot be read: asking for it again would not help.
  if (!FindVolumeByName(volumeName.c_str(), markerFile.c_str()).empty()) return false;
  if (InstallerRequestCD(volumeName.c_str(), markerFile.c_str(), displayName.c_str()).empty()) return false;
  reopen = true;
  return true;
}

}  // namespace Corvanta::Installer
