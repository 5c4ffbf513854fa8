// Matching a mounted disc volume by its name and a file on it.
#include "Corvanta/File.h"
#include "Corvanta/Installer/InstalledProduct.h"
#include "Corvanta/Installer/Strings.h"
#include "Corvanta/Installer/Volumes.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {
namespace {

// The marker names a file on the volume: never an absolute path or one that climbs out.
bool StaysOnVolume(const std::string& marker) {
  std::string path = PathToPosix(marker);
  if (!path.empty() && path[0] == '/') return false;
  std::vector<std::string> parts;
  StringSplit(path, '/', parts);
  for (const std::string& part : parts)
    if (part == "..") return false;
  return true;
}

}  // namespace

bool MatchVolumeByName(int32_t volume, const char* name, VolumeSearch* search) {
  if (!search->wantedName.empty() && !String::EqualNoCase(search->wantedName.c_str(), name ? name : ""))
    return false;
  std::string root = GetVolumeRootPath(volume);
  if (root.empty()) return false;  // unmounted since it was listed
  if (!search->markerFile.empty()) {
    if (!StaysOnVolume(search->markerFile)) return false;
    if (!File::IsFile(PathToPosix(root + search->markerFile).c_str())) return false;
  }
  search->foundPath = root;
  return true;
}

}  // namespace Corvanta::Installer
