// Paths that the registry emulation keeps: an earlier install's folder, another product's path.
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {
namespace {
// Room for any path of this platform: a value cut to a shorter buffer may name another existing
// object. A longer value is cut to a path the file system refuses.
constexpr size_t kValueCapacity = 4097;
}  // namespace

std::string ReadRegistryPath(const char* key, const char* valueName, int rootFlags) {
  char value[kValueCapacity];
  if (!SRegReadString(key, valueName, rootFlags, value, sizeof value)) return "";
  if (File::GetFileType(value) == File::kTypeNone) return "";
  std::string path = PathToWindows(value);
  if (File::IsDirectory(value)) path = StringEnsureTrailingChar(path, '\\');
  return path;
}

std::string ReadRegistryPathFromSpec(const char* spec, int rootFlags) {
  const auto [key, valueName] = SplitRegistryValueSpec(spec);
  return ReadRegistryPath(key.c_str(), valueName.c_str(), rootFlags);
}

std::string ReadRegistryPathAnyRoot(const char* key, const char* valueName) {
  std::string path = ReadRegistryPath(key, valueName, kRegistryRootLocalMachine);
  if (path.empty()) path = ReadRegistryPath(key, valueName, kRegistryRootCurrentUser);
  return path;
}

std::string ReadRegistryPathFromSpecAnyRoot(const char* spec) {
  const auto [key, valueName] = SplitRegistryValueSpec(spec);
  return ReadRegistryPathAnyRoot(key.c_str(), valueName.c_str());
}

}  // namespace Corvanta::Installer
