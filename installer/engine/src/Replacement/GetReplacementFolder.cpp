// Where replacement installers are filed: by product code, locale code and the version of the
// installer they replace, below the shared user-data folder.
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Trust.h"
#include "Corvanta/Installer/Foundation/Version.h"
#include "Corvanta/System.h"
#include "Replacement/ReplacementInternal.h"

namespace Corvanta::Installer {
namespace {
constexpr size_t kPathBufferSize = 1024;

// The codes come from the product's data: each must stay one folder below the one before.
bool IsPlainName(const std::string& name) {
  // The explicit length 3 keeps the NUL in the set of refused characters; a plain literal would
  // end before it. "a/b" and ".." are refused, "a.b" passes.
  return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}
}  // namespace

bool Internal::GetSharedFolder(std::string* out) {
  char buffer[kPathBufferSize];
  if (!System::GetFolderPath(buffer, int32_t(sizeof buffer))) return false;
  // Trailing slashes go, but the last character stays: "/S//" becomes "/S", and "/" remains "/".
  std::string folder = buffer;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  *out = folder;
  return !folder.empty();
}

bool Internal::JoinComponents(const std::string& folder, const std::vector<std::string>& components,
                              std::string* out) {
  // Working on a copy lets a caller pass one string as both folder and out, as
  // GetReplacementLogPath does, and leaves out untouched on failure. "/S" with {"a", "b"} grows to
  // "/S/a", then "/S/a/b".
  std::string path = folder;
  for (const std::string& component : components) {
    char buffer[kPathBufferSize];
    if (!SFileMakeFullPath(buffer, sizeof buffer, path.c_str(), component.c_str())) return false;
    path = buffer;
  }
  *out = path;
  return true;
}

std::string GetReplacementFolder(const std::string& productCode, const std::string& localeCode) {
  std::string shared, folder;
  // Both codes are checked before they become part of a path; a refused one gives "", which
  // GetReplacementInstallerPath treats as no replacement.
  if (!IsPlainName(productCode) || !IsPlainName(localeCode) || !Internal::GetSharedFolder(&shared)) return "";
  if (!Internal::JoinComponents(shared, {Internal::kReplacementCompany, Internal::kReplacementsFolder, productCode,
                                         localeCode},
                                &folder))
    return "";
  return folder;
}

bool Internal::IsRunnableReplacement(const std::string& productCode, std::string* why) {
  std::string shared;
  if (!GetSharedFolder(&shared)) {
    *why = "the shared folder cannot be found";
    return false;
  }
  // These six components must match the path that GetReplacementInstallerPath builds, in the same
  // order; otherwise the check would cover a different bundle from the one launched.
  return IsTrustedChain(shared,
                        {kReplacementCompany, kReplacementsFolder, productCode, InstallerProductDefs.Expand("{LocCode}"),
                         Version::GetOwnVersion().ToString(), kReplacementBundle},
                        true, why);
}

std::string GetReplacementInstallerPath(const std::string& productCode) {
  const std::string folder = GetReplacementFolder(productCode, InstallerProductDefs.Expand("{LocCode}"));
  std::string path;
  if (folder.empty() ||
      !Internal::JoinComponents(folder, {Version::GetOwnVersion().ToString(), Internal::kReplacementBundle}, &path))
    return "";
  // A file type of 0 counts as nothing there, so the caller gets "" instead of a path.
  return File::GetFileType(path.c_str()) != 0 ? path : "";
}

}  // namespace Corvanta::Installer
