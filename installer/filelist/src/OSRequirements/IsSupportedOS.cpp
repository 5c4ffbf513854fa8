// Whether the running system reaches the product's supported and recommended versions.
#include "Corvanta/Installer/FileList/OSRequirements.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {
namespace {

bool ReachesListVersion(const char* reference) {
  OSVersion running;
  running.Get();
  OSVersion required;
  required.Clear();
  MatchOSVersion(InstallerProductData.Expand(reference).c_str(), required);
  return OSVersion::Compare(running, required) >= 0;
}

}  // namespace

bool IsSupportedOS() { return ReachesListVersion("{MacOS_SupportedOS}"); }

bool IsRecommendedOS() {
  if (!InstallerProductData.HasSymbol("MacOS_RecommendedOS")) return true;
  return ReachesListVersion("{MacOS_RecommendedOS}");
}

}  // namespace Corvanta::Installer
