// The default install folder: the first candidate base folder the user may create folders in,
// else the home folder, followed by the product's own folder.
#include <cstdlib>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/System.h"
#include "Paths/PathsInternal.h"

namespace Corvanta::Installer {
namespace {
std::string InternalFolder(const std::string& path) { return StringEnsureTrailingChar(PathToWindows(path), '\\'); }

// The platform's applications folder ("\Applications\" of the product data is /opt here).
std::string ApplicationsFolder() {
  const char* folder = std::getenv("CORVANTA_APPLICATIONS_DIR");
  return InternalFolder(folder && *folder ? folder : "/opt");
}

std::string HomeFolder() {
  std::string home;
  if (!System::GetUserFolder(System::Folder::kHome, &home)) return "\\";
  return InternalFolder(home);
}
}  // namespace

bool CanCreateFolderIn(const std::string& folder) {
  const std::string probe = FormatString("%sCorvanta Installer Temporary - %08x", folder.c_str(), Random32());
  if (!File::CreateDirectory(probe.c_str(), false)) return false;
  (void)File::RemoveDirectory(probe.c_str());  // one left behind only takes a name
  return true;
}

std::vector<std::string> Internal::BaseInstallLocationCandidates() {
  std::vector<std::string> candidates;
  // Used as written: the product gives it with its trailing separator.
  if (InstallerProductData.HasSymbol("MacOS_BaseInstallLocation"))
    candidates.push_back(InstallerProductData.Expand("{MacOS_BaseInstallLocation}"));
  candidates.push_back(ApplicationsFolder());
  candidates.push_back("\\");  // the root of the system volume
  return candidates;
}

std::string Internal::ChooseBaseInstallLocation(const std::vector<std::string>& candidates) {
  for (const std::string& folder : candidates)
    if (CanCreateFolderIn(folder)) return folder;
  return HomeFolder();  // not tested: the user's own folder is the last resort
}

std::string GetDefaultBaseInstallLocation() {
  static const std::string base = Internal::ChooseBaseInstallLocation(Internal::BaseInstallLocationCandidates());
  return base;
}

std::string GetInstallLocation(InstallerStatus* refused) {
  std::string location = GetDefaultBaseInstallLocation();
  const std::string extra = InstallerProductData.Expand("{AppendToInstallLocation}");
  if (extra.empty()) return location;
  // The folder name comes from the product's data: like a file-list path it stays in its folder.
  std::string joined;
  const InstallerStatus status = JoinScopedPath(location, PathToWindows(extra), "GetInstallLocation", &joined);
  if (status.level >= InstallerStatus::kError) {
    if (refused) *refused = status;
    return location;
  }
  return StringEnsureTrailingChar(joined, '\\');
}

}  // namespace Corvanta::Installer
