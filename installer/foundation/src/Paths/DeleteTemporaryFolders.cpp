// The sweep after an install: leftover temporary files and folders of this process, by extension.
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Platform/FinderInfo.h"
#include "Corvanta/String.h"
#include "Paths/PathsInternal.h"

namespace Corvanta::Installer {
namespace {
bool IsOurs(const std::string& path, const char* extension) {
  return String::Equal(String::GetExtension(path.c_str()), extension) && Internal::IsRecordedTemporaryName(path);
}
// A file's resource fork and Finder information sidecars go with it.
void DeleteSidecars(const std::string& file) {
  for (const std::string& sidecar : Platform::SidecarPaths(PathToPosix(file)))
    if (File::GetFileType(sidecar.c_str()) == File::kTypeFile) (void)File::Delete(sidecar.c_str());
}
}  // namespace

InstallerStatus DeleteTemporaryFolders(const char* folder, const char* extension, int depth) {
  std::vector<std::string> files, folders;
  // A walk that stops early still sweeps what it collected.
  (void)CollectFolderTree(folder ? folder : "", &files, &folders, depth);
  for (const std::string& file : files)
    if (IsOurs(file, extension) && File::Delete(file.c_str())) {
      DeleteSidecars(file);
      ForgetTemporaryName(file.c_str());
    }
  // Deepest first, so that a folder inside another recorded one goes before it.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (IsOurs(*it, extension) && File::DeleteDirectoryTree(it->c_str(), false)) ForgetTemporaryName(it->c_str());
  return InstallerStatus();
}

}  // namespace Corvanta::Installer
