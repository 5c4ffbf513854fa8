/*
 * Decides whether a replacement installer takes over from this one. FindReplacementInstaller needs
 * a product code, an existing path, a passed trust check and a readable bundle version, in that
 * order; the first one missing keeps this installer running. TryLaunchReplacementInstaller starts
 * nothing itself: it marks the choice and asks for the quit, and LaunchReplacementInstaller later
 * works out the path and checks it again.
 */
#include <string>

#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Version.h"
#include "Corvanta/Platform/ConnectionName.h"
#include "Replacement/ReplacementInternal.h"

namespace Corvanta::Installer {

std::atomic<bool> Internal::replacementChosen{false};
std::atomic<bool> Internal::replacementQuitting{false};

bool FindReplacementInstaller() {
  const std::string code = GetReplacementProductCode();
  if (code.empty()) return false;
  const std::string path = GetReplacementInstallerPath(code);
  if (path.empty()) {
    ReplacementLog("No local replacement installer.\n");
    return false;
  }
  std::string why;
  if (!Internal::IsRunnableReplacement(code, &why)) {
    ReplacementLog(FormatString("Ignoring replacement installer at '%s': %s.\n", path.c_str(), why.c_str()).c_str());
    return false;
  }
  Version::FileVersion version;
  if (!Version::FileVersion::ReadFromBundle(path, &version)) return false;
  const std::string line = FormatString("Launching replacement installer version '%s' at '%s'.",
                                        version.ToString().c_str(), path.c_str());
  GetInstallLog().AppendLogLine(line);
  ReplacementLog((line + "\n").c_str());
  // The replacement registers the same instance name when it starts.
  (void)Platform::ReleaseConnectionName(GetInstanceName());  // false only when this process held none
  return true;
}

bool TryLaunchReplacementInstaller() {
  if (!FindReplacementInstaller()) return false;
  // Stored before the quit is requested, so that the quit path sees it: without this flag
  // LaunchReplacementInstaller returns at once.
  Internal::replacementChosen.store(true);
  InstallerRequestQuit();
  return true;
}

}  // namespace Corvanta::Installer
