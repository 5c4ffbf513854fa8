#include <string>

#include "Corvanta/Installer/InstallLog.h"
#include "Corvanta/Installer/Replacement.h"
#include "Corvanta/Installer/Symbols.h"
#include "Corvanta/Process.h"
#include "Replacement/ReplacementInternal.h"

namespace Corvanta::Installer {

bool LaunchReplacementInstaller() {
  if (!Internal::replacementChosen.load()) return false;
  const std::string code = GetReplacementProductCode();
  const std::string path = code.empty() ? std::string() : GetReplacementInstallerPath(code);
  if (path.empty()) return false;
  // Checked again: the bundle is started now, not when it was found.
  std::string why;
  if (!Internal::IsRunnableReplacement(code, &why)) {
    ReplacementLog(FormatString("Ignoring replacement installer at '%s': %s.\n", path.c_str(), why.c_str()).c_str());
    return false;
  }
  const std::string arguments = BuildReplacementArguments();
  if (Process::LaunchWithArguments(path.c_str(), arguments.c_str(), nullptr, 0, 0, nullptr, 0)) return true;
  const std::string line = FormatString("Failed to launch replacement installer from '%s'.", path.c_str());
  GetInstallLog().AppendLogLine(line);
  ReplacementLog((line + "\n").c_str());
  return false;
}

}  // namespace Corvanta::Installer
