// Mounted volumes, the discs among them (volumes on removable whole media), and ejecting a disc.
//
// A provider answers for the machine. The system's reads /proc/self/mountinfo, the removable flags
// of the block devices under /sys and the labels of /dev/disk/by-label, and ejects with eject or
// udisksctl (started with an argument vector, found only in the system's folders). While
// CORVANTA_VOLUMES_DIR names a folder, a fake rooted there answers instead (tests and headless
// runs): each subfolder is a mounted disc. Providers may be called from any thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Corvanta::Platform {

struct Volume {
  int32_t reference = 0;        // names the volume while it stays mounted; always > 0
  std::string name;             // its label, else the name of the folder it is mounted on
  std::string mountPath;        // absolute, without a trailing '/' (the root is "/")
  std::string device;           // the kernel's name of its block device ("sr0", "sdb1"); "" for none
  bool wholeEjectable = false;  // the device, or the whole device it is part of, is removable
};

class VolumeProvider {
 public:
  virtual ~VolumeProvider() = default;
  // The mounted volumes in mount order.
  virtual std::vector<Volume> List() = 0;
  // True when the device, or the whole device it is a partition of, is removable media. Names
  // with '/' or ".." are no device.
  virtual bool IsWholeEjectableMedia(const std::string& device) = 0;
  // The volume that holds an existing path; false when the path does not exist.
  virtual bool VolumeOfPath(const std::string& path, Volume* out) = 0;
  // 0 when the volume was ejected, else an errno value.
  [[nodiscard]] virtual int Eject(const Volume& volume) = 0;
};

// The installed provider; without one the fake when CORVANTA_VOLUMES_DIR is set (read at every
// call), else the system's.
VolumeProvider& GetVolumeProvider();
// Null restores the default. The provider must outlive its use.
void SetVolumeProvider(VolumeProvider* provider);

// The fake: every subfolder of root whose name does not begin with '.' is a mounted volume of
// that name, numbered in name order from 1. It lies on removable media unless it holds a file
// named ".fixed". Ejecting moves the folder into root/.ejected/.
std::unique_ptr<VolumeProvider> MakeFolderVolumeProvider(const std::string& root);

}  // namespace Corvanta::Platform
