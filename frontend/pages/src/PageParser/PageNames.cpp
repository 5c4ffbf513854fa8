/*
 * Turns a name written in a page into a full path, or into an empty path and a status that says
 * why. The name is checked before it is resolved, so a refused one never reaches ResolveDataPath.
 */
#include "PageParser/PageNames.h"

#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Frontend::Internal {

using Installer::InstallerStatus;

bool LeavesProductData(const std::string& name) {
  if (name.empty()) return false;
  if (name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    // Whole components are compared: "a/../b" is refused at its second one, while "a..b/c" passes.
    if (name.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

PageDataFile ResolvePageDataFile(const std::string& name, bool extract) {
  PageDataFile file;
  if (name.empty()) return file;
  if (LeavesProductData(name)) {
    file.status = InstallerStatus::MakeWarning(Installer::FormatString(
        "The page names \"%.512s\", which lies outside the installer's data; it is not used. (InstallerPageParser)",
        name.c_str()));
    return file;
  }
  // The resolver's status is kept even when its path is dropped below.
  std::string path = Installer::ResolveDataPath(name.c_str(), file.status, extract);
  // Found paths are full paths; anything else is the name handed back because nothing exists.
  if (file.status.level < InstallerStatus::kError && !path.empty() && path[0] == '/') file.path = std::move(path);
  return file;
}

PageDataFile ResolvePageFile(const std::string& name) {
  PageDataFile file = ResolvePageDataFile(name, true);
  // Only a silent miss gets this warning; a refusal or a failed resolution keeps its own status.
  if (file.path.empty() && file.status.level < InstallerStatus::kWarning)
    file.status = InstallerStatus::MakeWarning(Installer::FormatString(
        "The page file \"%.512s\" is not in the installer's data. (InstallerPageParser)", name.c_str()));
  return file;
}

}  // namespace Corvanta::Frontend::Internal
