// The running installer's own version, read once.
#include "Corvanta/System.h"
#include "Version/VersionInternal.h"

namespace Corvanta::Installer::Version {
namespace {
constexpr int32_t kPathCapacity = 1024;

bool IsApplicationBundle(const std::string& path) {
  size_t n = path.size();
  while (n > 1 && path[n - 1] == '/') --n;
  return n > 4 && path.compare(n - 4, 4, ".app") == 0;
}
}  // namespace

FileVersion Internal::OwnVersionOf(const std::string& bundlePath) {
  // A program outside a bundle has its own folder as its bundle, which has no version.
  if (!IsApplicationBundle(bundlePath)) return kBuiltInVersion;
  FileVersion version;
  (void)FileVersion::ReadFromBundle(bundlePath, &version);  // unreadable: stays -1.-1.-1.-1
  return version;
}

const FileVersion& GetOwnVersion() {
  static const FileVersion own = [] {
    char path[kPathCapacity];
    if (!System::GetMainBundlePath(path, kPathCapacity)) return FileVersion();
    return Internal::OwnVersionOf(path);
  }();
  return own;
}

}  // namespace Corvanta::Installer::Version
