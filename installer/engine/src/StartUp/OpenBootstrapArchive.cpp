/*
 * Picks the archive the installer reads its data from and leaves it open in the caller's object.
 * The opt-out option comes first, then the patch list, then the table of usual places, and a
 * source that is set is never followed by the next one. Whether it worked shows only in the
 * archive being open; the name keeps the path last tried, if there was one.
 */
#include <string>
#include <vector>

#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/VRK.h"

namespace Corvanta::Installer {
namespace {

constexpr uint32_t kBootstrapArchivePriority = 1000;
constexpr uint32_t kBootstrapSearchFlags = 0x1000;

}  // namespace

void OpenBootstrapArchive(VRKArchive& archive, std::string* name, const InstallerTomeSymbolTable& table) {
  const std::string optOut = InstallerGetOption(kOptionOptOut);
  if (!optOut.empty()) {
    *name = table.Expand("{BootstrapPath}") + optOut;
    if (archive.Open(name->c_str(), kBootstrapArchivePriority, 0).level > InstallerStatus::kWarning) return;
    // Only an archive that carries the installer's data will do.
    if (archive.IsOpen() && FindInstallCDDataFile(archive.GetHandle(), "Localization.xml").empty())
      (void)archive.Close();  // read only: nothing to lose
    return;
  }
  if (!InstallerGetOption(kOptionPatchList).empty()) {
    const std::vector<std::string> patchList = InstallerGetPatchList();
    if (patchList.empty()) return;
    *name = table.Expand("{BootstrapPath}") + patchList.front();
    (void)archive.Open(name->c_str(), kBootstrapArchivePriority, 0);  // the caller tests IsOpen
    return;
  }
  // The order of the table decides: the first candidate that opens ends the search, so the
  // bootstrap folder goes before the discs.
  for (const char* path : kBootstrapArchivePaths) {
    const std::string candidate = table.Expand(path);
    if (candidate.find('?') != std::string::npos) continue;  // its disc is not mounted
    *name = candidate;
    if (archive.Open(candidate.c_str(), kBootstrapArchivePriority, kBootstrapSearchFlags).level <= InstallerStatus::kWarning)
      return;
  }
}

}  // namespace Corvanta::Installer
