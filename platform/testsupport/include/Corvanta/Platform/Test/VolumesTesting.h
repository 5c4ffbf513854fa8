// Test hooks of the volume providers: the system's provider over other files and folders.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Platform/Volumes.h"

namespace Corvanta::Platform::Testing {

// Where the system's provider looks; the defaults are the machine's own.
struct SystemVolumePaths {
  std::string mountInfo = "/proc/self/mountinfo";
  std::string classBlock = "/sys/class/block";  // <device>/removable, <device>/partition
  std::string deviceNumbers = "/sys/dev/block";  // <major>:<minor> -> the device's folder
  std::string labels = "/dev/disk/by-label";     // <escaped label> -> the device node
  std::vector<std::string> programFolders = {"/usr/bin", "/bin", "/usr/sbin", "/sbin"};  // eject, udisksctl
  std::string deviceFolder = "/dev";             // the nodes handed to the eject programs
};

std::unique_ptr<VolumeProvider> MakeSystemVolumeProvider(const SystemVolumePaths& paths);

}  // namespace Corvanta::Platform::Testing
