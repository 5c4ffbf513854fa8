// The machine's volumes: the mount table of /proc/self/mountinfo, the block devices under /sys
// (a partition is removable when its whole device is) and the labels of /dev/disk/by-label.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "Corvanta/Platform/Spawn.h"
#include "Corvanta/Platform/Test/VolumesTesting.h"
#include "SystemPrograms.h"

namespace Corvanta::Platform {
namespace {

// Reads until end of file instead of asking for the size, because files under /proc report a size
// of 0. An empty file is a success; after a read error out may hold the part read so far.
bool ReadText(const std::string& path, std::string* out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  out->clear();
  char chunk[4096];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      close(fd);
      return got == 0;
    }
    out->append(chunk, size_t(got));
  }
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// readlink adds no terminating zero, so the string is built from the returned length. A failure,
// or a path that is not a link, gives an empty string.
std::string ReadLink(const std::string& path) {
  char target[PATH_MAX];
  ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, size_t(length)) : std::string();
}

// The mount table writes a space, tab, line end or backslash of a path as '\' and three octal digits.
std::string UnescapeOctal(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Three characters must follow the backslash. "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space; a
    // first digit of at most 3 keeps the value within one byte (\377 is 255). Anything else is
    // copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char* digits = field.c_str() + i + 1;
      if (digits[0] >= '0' && digits[0] <= '3' && digits[1] >= '0' && digits[1] <= '7' && digits[2] >= '0' &&
          digits[2] <= '7') {
        out += char((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// udev names a label link with "\x" and two hexadecimal digits for a space, '/' and the like.
std::string UnescapeHex(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // "\x20" becomes the character 32, a space. An incomplete or non-hexadecimal sequence stays
    // unchanged.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' && std::isxdigit((unsigned char)name[i + 2]) &&
        std::isxdigit((unsigned char)name[i + 3])) {
      out += char(std::strtoul(name.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
      continue;
    }
    out += name[i];
  }
  return out;
}

struct MountEntry {
  long mountId = 0;
  std::string numbers;  // "major:minor"
  std::string mountPoint;
};

// The line "36 35 8:17 / /media/My\040Stick rw" gives mount id 36, numbers "8:17" and mount point
// "/media/My Stick". Lines that do not fit are skipped, and the rest keep the table's order, on
// which VolumeOfPath relies.
std::vector<MountEntry> ParseMountInfo(const std::string& text) {
  std::vector<MountEntry> entries;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> fields;
    size_t start = position;
    while (start < end) {
      size_t space = text.find(' ', start);
      // A space found beyond the line end belongs to a later line, so the field stops at the line
      // end.
      if (space == std::string::npos || space > end) space = end;
      if (space > start) fields.push_back(text.substr(start, space - start));
      start = space + 1;
    }
    position = end + 1;
    if (fields.size() < 5) continue;
    MountEntry entry;
    char* rest = nullptr;
    entry.mountId = std::strtol(fields[0].c_str(), &rest, 10);
    // The id must fit an int32_t, because VolumeOf makes it the volume's reference.
    if (*rest || entry.mountId <= 0 || entry.mountId > INT32_MAX) continue;
    entry.numbers = fields[2];
    entry.mountPoint = UnescapeOctal(fields[4]);
    if (entry.mountPoint.empty() || entry.mountPoint[0] != '/') continue;
    entries.push_back(entry);
  }
  return entries;
}

// Device names are joined to folder paths and handed to the eject programs, so a slash or ".." is
// refused.
bool IsDeviceName(const std::string& device) {
  return !device.empty() && device.find('/') == std::string::npos && device.find("..") == std::string::npos;
}

// True when `folder` is `path` or one of its parents.
bool Contains(const std::string& folder, const std::string& path) {
  if (folder == "/") return true;
  // The slash test stops "/media/usb" from containing "/media/usb2".
  return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Runs a program to its end with its output discarded; 0 when it exited with 0.
int Run(const std::string& program, const std::vector<std::string>& arguments) {
  SpawnRequest request;
  request.path = program.c_str();
  request.arguments = arguments;
  request.captureOutput = true;
  SpawnedProcess process;
  if (int failed = Spawn(request, &process)) return failed;
  char sink[512];
  // The pipe is emptied before the wait: a child blocked on a full pipe would never end, and
  // waitpid would never return.
  for (;;) {
    ssize_t got = read(process.output, sink, sizeof sink);
    if (got == 0 || (got < 0 && errno != EINTR)) break;
  }
  close(process.output);
  int status = 0;
  while (waitpid(process.pid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  // A non-zero exit code and death by a signal both become EIO, while a failed start keeps its own
  // errno value.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : EIO;
}

class SystemVolumeProvider final : public VolumeProvider {
 public:
  explicit SystemVolumeProvider(Testing::SystemVolumePaths paths) : paths_(std::move(paths)) {}

  // The labels are read once and shared by all entries. An unreadable mount table gives an empty
  // list.
  std::vector<Volume> List() override {
    std::vector<Volume> volumes;
    std::string text;
    if (!ReadText(paths_.mountInfo, &text)) return volumes;
    std::map<std::string, std::string> labels = Labels();
    for (const MountEntry& entry : ParseMountInfo(text)) volumes.push_back(VolumeOf(entry, labels));
    return volumes;
  }

  bool IsWholeEjectableMedia(const std::string& device) override {
    if (!IsDeviceName(device)) return false;
    std::string folder = paths_.classBlock + "/" + device;
    if (Removable(folder + "/removable")) return true;
    // The folder of a partition lies inside the folder of its whole device.
    struct stat info {};
    // The entry in classBlock is a link into the device tree, and the system follows it before
    // applying "..". For sdb1 that leads to the folder of sdb, whose removable file decides.
    return stat((folder + "/partition").c_str(), &info) == 0 && Removable(folder + "/../removable");
  }

  bool VolumeOfPath(const std::string& path, Volume* out) override {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) return false;
    std::string text;
    if (!ReadText(paths_.mountInfo, &text)) return false;
    const MountEntry* best = nullptr;
    // best points into this vector, so it must stay unchanged until VolumeOf has used the entry.
    std::vector<MountEntry> entries = ParseMountInfo(text);
    // Of mounts on the same folder the later one hides the earlier.
    for (const MountEntry& entry : entries)
      if (Contains(entry.mountPoint, resolved) && (!best || entry.mountPoint.size() >= best->mountPoint.size()))
        best = &entry;
    if (!best) return false;
    *out = VolumeOf(*best, Labels());
    return true;
  }

  // When eject is installed its result is final, and udisksctl is not tried after a failure. Only
  // without eject does udisksctl unmount the device and then power it off; with neither program
  // the answer is ENOENT.
  int Eject(const Volume& volume) override {
    if (!IsDeviceName(volume.device)) return ENODEV;
    std::string node = paths_.deviceFolder + "/" + volume.device;
    std::string eject = FindProgram("eject");
    if (!eject.empty()) return Run(eject, {node});
    std::string udisks = FindProgram("udisksctl");
    if (udisks.empty()) return ENOENT;
    if (int failed = Run(udisks, {"unmount", "--no-user-interaction", "-b", node})) return failed;
    // Powering the whole device off is what lets a stick be pulled; a drive that cannot is unmounted all the same.
    std::string whole = WholeDevice(volume.device);
    (void)Run(udisks, {"power-off", "--no-user-interaction", "-b", paths_.deviceFolder + "/" + whole});
    return 0;
  }

 private:
  // The file holds "1" or "0" and a line end, so the first character is enough. A missing file
  // counts as not removable.
  static bool Removable(const std::string& path) {
    std::string text;
    return ReadText(path, &text) && !text.empty() && text[0] == '1';
  }

  // For the partition sdb1 the resolved parent folder ends in sdb. A device without a partition
  // file, or one whose parent cannot be resolved, is returned as its own whole device.
  std::string WholeDevice(const std::string& device) {
    std::string folder = paths_.classBlock + "/" + device;
    struct stat info {};
    if (stat((folder + "/partition").c_str(), &info) != 0) return device;
    char resolved[PATH_MAX];
    if (!realpath((folder + "/..").c_str(), resolved)) return device;
    return BaseName(resolved);
  }

  std::string FindProgram(const char* name) { return FindSystemProgram(name, paths_.programFolders); }

  // Device name -> label.
  std::map<std::string, std::string> Labels() {
    std::map<std::string, std::string> labels;
    DIR* folder = opendir(paths_.labels.c_str());
    if (!folder) return labels;
    while (dirent* entry = readdir(folder)) {
      if (entry->d_name[0] == '.') continue;
      std::string target = ReadLink(paths_.labels + "/" + entry->d_name);
      // A link to ../../sdb1 is stored under "sdb1", the same form of name that VolumeOf takes
      // from the device number link.
      if (!target.empty()) labels[BaseName(target)] = UnescapeHex(entry->d_name);
    }
    closedir(folder);
    return labels;
  }

  Volume VolumeOf(const MountEntry& entry, const std::map<std::string, std::string>& labels) {
    Volume volume;
    volume.reference = int32_t(entry.mountId);
    volume.mountPath = entry.mountPoint;
    // Numbers such as "8:17" name a link whose last part is the device, for example sdb1. A mount
    // without a block device, such as tmpfs, has no such link, so device stays empty and the
    // volume is not ejectable.
    std::string link = ReadLink(paths_.deviceNumbers + "/" + entry.numbers);
    if (!link.empty()) volume.device = BaseName(link);
    auto label = labels.find(volume.device);
    // The label comes first, then the last folder of the mount path. The root needs its own case
    // because BaseName("/") is empty.
    if (!volume.device.empty() && label != labels.end())
      volume.name = label->second;
    else
      volume.name = volume.mountPath == "/" ? "/" : BaseName(volume.mountPath);
    volume.wholeEjectable = IsWholeEjectableMedia(volume.device);
    return volume;
  }

  Testing::SystemVolumePaths paths_;
};

}  // namespace

std::unique_ptr<VolumeProvider> Testing::MakeSystemVolumeProvider(const SystemVolumePaths& paths) {
  return std::make_unique<SystemVolumeProvider>(paths);
}

}  // namespace Corvanta::Platform
