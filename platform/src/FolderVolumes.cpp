// The fake volume provider: the subfolders of one folder are the mounted volumes.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "Corvanta/Platform/Volumes.h"

namespace Corvanta::Platform {
namespace {

// lstat does not follow a link, so a dangling link counts as existing: it still marks a volume as
// fixed and still blocks a name in Eject.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

class FolderVolumeProvider final : public VolumeProvider {
 public:
  explicit FolderVolumeProvider(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  }

  // References are positions in the sorted list, since readdir gives no fixed order. They shift
  // when a folder goes: of a, b and c, b is 2, and 1 once a is ejected. A folder that cannot be
  // opened gives an empty list.
  std::vector<Volume> List() override {
    std::vector<std::string> names;
    if (DIR* folder = opendir(root_.c_str())) {
      while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        struct stat info {};
        // Skipping dot names keeps the .ejected folder that Eject makes out of the list. stat
        // follows links, so a link to a folder is a volume too.
        if (name[0] != '.' && stat((root_ + "/" + name).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
          names.push_back(name);
      }
      closedir(folder);
    }
    std::sort(names.begin(), names.end());
    std::vector<Volume> volumes;
    for (const std::string& name : names) {
      Volume volume;
      volume.reference = int32_t(volumes.size() + 1);
      volume.name = name;
      volume.mountPath = root_ + "/" + name;
      volume.device = name;
      volume.wholeEjectable = !Exists(volume.mountPath + "/.fixed");
      volumes.push_back(volume);
    }
    return volumes;
  }

  bool IsWholeEjectableMedia(const std::string& device) override {
    // A device is one plain folder name, so the joined path cannot climb out of root_ through ".."
    // or a slash.
    if (device.empty() || device[0] == '.' || device.find('/') != std::string::npos) return false;
    struct stat info {};
    std::string folder = root_ + "/" + device;
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && !Exists(folder + "/.fixed");
  }

  bool VolumeOfPath(const std::string& path, Volume* out) override {
    char resolved[PATH_MAX], root[PATH_MAX];
    if (!realpath(path.c_str(), resolved) || !realpath(root_.c_str(), root)) return false;
    std::string inside = resolved, prefix = std::string(root) + "/";
    if (inside.compare(0, prefix.size(), prefix) != 0) return false;
    // With root /v and path /v/usb/a.txt the prefix is 3 long and the next slash is at 6, giving
    // "usb". Without a further slash the length is larger than the rest, and substr stops at the
    // end.
    std::string name = inside.substr(prefix.size(), inside.find('/', prefix.size()) - prefix.size());
    for (const Volume& volume : List())
      if (volume.name == name) {
        *out = volume;
        return true;
      }
    return false;
  }

  // Ejecting is a rename into .ejected below root_, which takes the folder out of List but keeps
  // its contents. A second "usb" becomes "usb 2", then "usb 3".
  int Eject(const Volume& volume) override {
    if (!IsWholeEjectableMedia(volume.device)) return ENODEV;
    std::string ejected = root_ + "/.ejected";
    if (mkdir(ejected.c_str(), 0755) != 0 && errno != EEXIST) return errno;
    std::string target = ejected + "/" + volume.device;
    for (int copy = 2; Exists(target); ++copy) target = ejected + "/" + volume.device + " " + std::to_string(copy);
    return rename((root_ + "/" + volume.device).c_str(), target.c_str()) == 0 ? 0 : errno;
  }

 private:
  std::string root_;
};

}  // namespace

std::unique_ptr<VolumeProvider> MakeFolderVolumeProvider(const std::string& root) {
  return std::make_unique<FolderVolumeProvider>(root);
}

}  // namespace Corvanta::Platform
