#include <cstdio>
#include <cstring>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Process.h"
#include "Replacement/ReplacementInternal.h"

namespace Corvanta::Installer {
namespace {

int32_t NewestRecordIndex() {
  const Error::Record* newest = Error::GetRecords();
  return newest ? newest->index : -1;
}

// What the failed launch recorded after the given record, else what it leaves unsaid: a launch
// that finds nothing to run records nothing.
std::string LaunchFailureReason(int32_t before) {
  const Error::Record* newest = Error::GetRecords();
  if (!newest || newest->index <= before || !newest->text) return "Nothing there can be run";
  std::string why = newest->text;
  if (const int32_t system = Error::GetSystemError()) why += std::string(": ") + std::strerror(system);
  return why;
}

// Having chosen a replacement, this installer shows nothing of its own and quits: without a word
// on the standard error stream, as the message log gives when it cannot be written, the user would
// see the program end with a failure and no reason.
void TellTheUser(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

}  // namespace

bool LaunchReplacementInstaller() {
  if (!Internal::replacementChosen.load()) return false;
  const std::string code = GetReplacementProductCode();
  const std::string path = code.empty() ? std::string() : GetReplacementInstallerPath(code);
  if (path.empty()) return false;
  // Checked again: the bundle is started now, not when it was found.
  std::string why;
  if (!Internal::IsRunnableReplacement(code, &why)) {
    const std::string line = FormatString("Ignoring replacement installer at '%s': %s.", path.c_str(), why.c_str());
    ReplacementLog((line + "\n").c_str());
    TellTheUser(line);
    return false;
  }
  const std::string arguments = BuildReplacementArguments();
  const int32_t before = NewestRecordIndex();
  if (Process::LaunchWithArguments(path.c_str(), arguments.c_str(), nullptr, 0, 0, nullptr, 0)) return true;
  const std::string line = FormatString("Failed to launch replacement installer from '%s'.", path.c_str());
  GetInstallLog().AppendLogLine(line);
  ReplacementLog((line + "\n").c_str());
  TellTheUser(line + " " + LaunchFailureReason(before) + ".");
  return false;
}

}  // namespace Corvanta::Installer
