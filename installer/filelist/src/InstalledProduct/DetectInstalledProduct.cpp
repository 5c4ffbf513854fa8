// Where the product is installed already, and which of its parts are there.
#include "Corvanta/File.h"
#include "Corvanta/Installer/InstalledProduct.h"
#include "Corvanta/Installer/Paths.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Symbols.h"

namespace Corvanta::Installer {
namespace {

struct Part {
  const char* file;
  const char* condition;
};
constexpr Part kParts[] = {
    {"Gravok II Game Data", "G2Installed"},
    {"Gravok II Expansion Data", "Installed"},
    {"Gravok II Music", "G2MusicInstalled"},
    {"Gravok II Movies", "G2MoviesInstalled"},
    {"Gravok II Graphics", "G2CharInstalled"},
};

}  // namespace

std::string GetEarlierInstallFolder() {
  // A defined key decides even when empty: the registry is asked only without one.
  std::string path = Symbols.HasSymbol("OriginalInstallPath") ? Symbols.Expand("{OriginalInstallPath}")
                                                              : ReadRegistryPathAnyRoot("Gravok II", "InstallPath");
  if (path.empty()) return "";
  // A path naming a file inside the install folder is cut back to that folder.
  return StringEnsureTrailingChar(PathGetFolder(path.c_str()), '\\');
}

void DetectInstalledProduct(const ConditionSetter& setCondition) {
  const std::string folder = GetEarlierInstallFolder();
  if (folder.empty()) {
    setCondition("G2Installed", false);
    setCondition("Installed", false);
    return;
  }
  for (const Part& part : kParts) {
    std::string file = PathToPosix(ConcatStrings(folder.c_str(), part.file));
    setCondition(part.condition, File::IsFile(file.c_str()));
  }
}

}  // namespace Corvanta::Installer
