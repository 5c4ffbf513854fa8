/*
 * Holds the folder sheet's rules apart from its controls: one function takes the product's folder
 * name off a proposed path, the other joins the two again and judges the result.
 */
#include "Corvanta/Frontend/Window/FolderSheetRules.h"

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Frontend::Window {

// With "/opt/Games/Demo" and "Demo", end is 15 and start 11, and the result is "/opt/Games/".
// Slashes at the end of the path are skipped for the comparison, but a path that does not match
// comes back with them.
std::string CutAppendedFolder(const std::string& path, const std::string& appended) {
  std::string posix = Installer::PathToPosix(path);
  if (appended.empty()) return posix;
  size_t end = posix.size();
  while (end > 0 && posix[end - 1] == '/') --end;
  const size_t start = end >= appended.size() ? end - appended.size() : std::string::npos;
  if (start == std::string::npos || posix.compare(start, appended.size(), appended) != 0) return posix;
  // The name must be the whole component, not the end of a longer one ("MyDemo").
  if (start > 0 && posix[start - 1] != '/') return posix;
  return posix.substr(0, start);
}

// A path that does not fit the buffer returns early, before the folder check runs, so fullPath and
// code are not filled in.
FolderVerdict ValidateFolder(const std::string& chosen, const std::string& appended, uint64_t requiredBytes,
                             int32_t rule, bool modalFolderChoice) {
  FolderVerdict verdict;
  char joined[kMaxFolderPathLength + 1];
  if (!SFileMakeFullPath(joined, sizeof joined, chosen.c_str(), appended.c_str())) {
    verdict.tooLong = true;
    verdict.status = Installer::FormatLocalizedString("{PathTooLong}");
    return verdict;
  }
  verdict.fullPath = joined;
  Installer::InstallFolderCheck check;
  verdict.code = check.Check(joined, requiredBytes, rule);
  verdict.installEnabled = check.IsValid();
  // In a modal folder choice the prompt stays even when the check fails; only installEnabled then
  // shows the failure.
  verdict.status = modalFolderChoice || check.IsValid() ? Installer::FormatLocalizedString("{Win32_PleaseChooseDirectory}")
                                                        : Installer::InstallFolderErrorKey(check.GetResult());
  return verdict;
}

}  // namespace Corvanta::Frontend::Window
