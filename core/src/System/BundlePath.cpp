// The application bundle and the folder that holds it.
#include <cstring>
#include <mutex>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/System.h"
#include "System/SystemInternal.h"

namespace Corvanta::System {
namespace {
// Derives the bundle from the running executable's path by climbing three folders and checking the
// names on the way. If the layout does not match, the executable's own folder takes the bundle's
// place. The parent folder is built on that result unless an override is set, which the mutex
// guards because one thread may set it while another reads.
std::mutex overrideMutex;
std::string parentOverride;

// A bare name gives "." and "/tool" gives "/", so the result is never empty and can be passed in
// again.
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithTrailingSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder.push_back('/');
  return folder;
}
}  // namespace

// "/Apps/Tool.app/Contents/MacOS/Tool" gives "/Apps/Tool.app", while "/usr/bin/tool" gives
// "/usr/bin".
std::string BundlePathOfExecutable(const std::string& executable) {
  std::string macos = FolderOf(executable);
  std::string contents = FolderOf(macos);
  std::string bundle = FolderOf(contents);
  std::string bundleName = NameOf(bundle);
  // The length test comes first so that size() - 4 cannot wrap; it also rules out a folder named
  // just ".app".
  if (NameOf(macos) == "MacOS" && NameOf(contents) == "Contents" && bundleName.size() > 4 &&
      bundleName.compare(bundleName.size() - 4, 4, ".app") == 0)
    return bundle;
  return macos;
}

bool Internal::MainBundlePath(std::string* out) {
  std::string executable;
  if (!ExecutablePath(&executable)) return false;
  *out = BundlePathOfExecutable(executable);
  return true;
}

bool GetMainBundlePath(char* buffer, int32_t capacity) {
  if (!buffer || capacity < 1) return false;
  std::string bundle;
  if (!Internal::MainBundlePath(&bundle)) return false;
  // Equality fails too, since the terminator needs a byte: 10 characters take a capacity of 11.
  if (bundle.size() >= size_t(capacity))
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile,
                       "GetMainBundlePath - the bundle path (%zu characters) does not fit into %d bytes",
                       bundle.size(), int(capacity));
  std::memcpy(buffer, bundle.c_str(), bundle.size() + 1);
  return true;
}

void SetBundleParentOverride(const char* folder) {
  std::lock_guard<std::mutex> hold(overrideMutex);
  // Null and the empty string both remove the override.
  parentOverride = folder ? folder : "";
}

bool GetBundleParentFolder(std::string* out) {
  {
    // The inner block drops the lock before the executable's path is looked up.
    std::lock_guard<std::mutex> hold(overrideMutex);
    if (!parentOverride.empty()) {
      *out = WithTrailingSlash(parentOverride);
      return true;
    }
  }
  std::string bundle;
  if (!Internal::MainBundlePath(&bundle)) return false;
  *out = WithTrailingSlash(FolderOf(bundle));
  return true;
}

}  // namespace Corvanta::System
