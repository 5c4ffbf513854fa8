// The table key of a value and the path of its preference file.
#include "Corvanta/Error.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer::Registry {

bool PreferenceFileName(const std::string& component, std::string* name) {
  // The component becomes part of a file name; it must not lead out of the root's folder.
  if (component.find('/') != std::string::npos || component.find("..") != std::string::npos) return false;
  *name = "com.corvanta." + component + ".prefs";
  return true;
}

bool SRegBuildPaths(const char* key, const char* valueName, int rootFlags, Paths* out) {
  if (!key || !*key || !valueName || !*valueName) return false;
  std::string keyText = key, name = valueName;
  // A line end would end the record's name line and turn the rest into records of its own.
  if (keyText.find('\n') != std::string::npos || name.find('\n') != std::string::npos)
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                       "SRegBuildPaths - the registry key \"%s\" or value name \"%s\" holds a line end", key, valueName);
  const Root& root = RootOfFlags(rootFlags);
  std::string component = keyText.substr(0, keyText.find('\\')), fileName;
  if (!PreferenceFileName(component, &fileName))
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                       "SRegBuildPaths - the registry key \"%s\" names no preference file of its own", key);
  std::string folder = RootFolder(root);
  if (folder.empty())
    return Error::Fail(Error::kFileNotFound, Error::kCategoryFile,
                       "SRegBuildPaths - the folder of the registry root \"%s\" is unknown", root.name);
  out->tableKey = std::string(root.name) + "\\" + keyText + "\\" + name;
  out->filePath = folder + "/" + fileName;
  if (out->tableKey.size() > kMaxNameLength || out->filePath.size() > kMaxNameLength)
    return Error::Fail(Error::kRangeError, Error::kCategoryFile,
                       "SRegBuildPaths - the registry value \"%s\" is longer than %d characters", out->tableKey.c_str(),
                       int(kMaxNameLength));
  return true;
}

}  // namespace Corvanta::Installer::Registry
