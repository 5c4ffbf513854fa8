// Finding a disc volume by its name and a file on it.
#include <sys/stat.h>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Platform/Volumes.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {
namespace {

// The relative path in '/' form, or false when it is absolute or climbs out of the volume.
bool InsideVolume(const char* relativePath, std::string* out) {
  std::string path = PathToPosix(relativePath ? relativePath : "");
  if (!path.empty() && path[0] == '/') return false;
  std::vector<std::string> parts;
  StringSplit(path, '/', parts);
  for (const std::string& part : parts)
    if (part == "..") return false;
  *out = path;
  return true;
}

}  // namespace

std::string FindDiscVolume(const char* volumeName, const char* relativePath) {
  std::string relative;
  if (!InsideVolume(relativePath, &relative)) return "";
  const char* name = volumeName ? volumeName : "";
  for (const Platform::Volume& volume : Platform::GetVolumeProvider().List()) {
    if (!volume.wholeEjectable) continue;
    if (*name && !String::EqualNoCase(volume.name.c_str(), name)) continue;
    std::string root = volume.mountPath == "/" ? "/" : volume.mountPath + "/";
    struct stat info;
    // The check file must be a file: a folder of that name is not the disc's marker.
    if (!relative.empty() && (stat((root + relative).c_str(), &info) != 0 || !S_ISREG(info.st_mode))) continue;
    return PathToWindows(root);
  }
  return "";
}

}  // namespace Corvanta::Installer
