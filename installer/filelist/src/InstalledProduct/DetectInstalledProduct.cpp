// Where the product is installed already, which of its parts are there, and which version.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <mutex>

#include "Corvanta/File.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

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

constexpr size_t kMaxVersionLength = 32;

// A name of the product data that stays a file of the install folder itself.
bool IsFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

std::mutex versionMutex;
std::string versionCondition;  // guarded by versionMutex: the one the last detection set, "" for none

// The version the file records on its first line; "" when it records none. The file lies in a
// folder anyone may have written to: it must be a small regular file of plain version characters.
std::string ReadVersion(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  struct stat info {};
  char text[kMaxVersionLength + 2] = {};
  ssize_t got = -1;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) got = read(fd, text, sizeof text);
  close(fd);
  if (got <= 0) return "";
  std::string version;
  for (ssize_t i = 0; i < got && text[i] != '\n' && text[i] != '\r'; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return "";
    version += char(c);
  }
  return version.size() <= kMaxVersionLength ? version : "";
}

// "InstalledVersion-" and the version that the product's version file ("InstalledVersionFile" of
// the product data) in the install folder records: what lets a file list leave alone an install
// that it has updated already. The condition of an earlier detection goes.
void DetectInstalledVersion(const std::string& folder, const ConditionSetter& setCondition) {
  std::string condition;
  if (!folder.empty() && InstallerProductData.HasSymbol("InstalledVersionFile")) {
    const std::string name = InstallerProductData.Expand("{InstalledVersionFile}");
    // A name that leaves the install folder names nothing of the install.
    if (IsFileName(name)) {
      const std::string version = ReadVersion(PathToPosix(ConcatStrings(folder.c_str(), name.c_str())));
      if (!version.empty()) condition = "InstalledVersion-" + version;
    }
  }
  std::lock_guard<std::mutex> hold(versionMutex);
  if (!versionCondition.empty() && versionCondition != condition) setCondition(versionCondition.c_str(), false);
  if (!condition.empty()) setCondition(condition.c_str(), true);
  versionCondition = condition;
}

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
    DetectInstalledVersion("", setCondition);
    return;
  }
  for (const Part& part : kParts) {
    std::string file = PathToPosix(ConcatStrings(folder.c_str(), part.file));
    setCondition(part.condition, File::IsFile(file.c_str()));
  }
  DetectInstalledVersion(folder, setCondition);
}

}  // namespace Corvanta::Installer
