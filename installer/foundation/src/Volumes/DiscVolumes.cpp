// Volumes and the discs among them, through the platform's volume provider.
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Platform/Volumes.h"

namespace Corvanta::Installer {

// The result ends in one '/', which is added only where the mount path lacks it: "/" stays "/",
// while "/mnt/a" becomes "/mnt/a/". A reference that matches no mounted volume gives "".
std::string GetVolumeRootPath(int32_t volume) {
  for (const Platform::Volume& mounted : Platform::GetVolumeProvider().List())
    if (mounted.reference == volume)
      return mounted.mountPath.back() == '/' ? mounted.mountPath : mounted.mountPath + "/";
  return "";
}

bool IsWholeEjectableMedia(const char* device) {
  return device && Platform::GetVolumeProvider().IsWholeEjectableMedia(device);
}

// The callback ends the enumeration by returning true.
void EnumerateDiscVolumes(DiscVolumeCallback callback, void* context) {
  if (!callback) return;
  for (const Platform::Volume& volume : Platform::GetVolumeProvider().List())
    if (volume.wholeEjectable && callback(volume.reference, volume.name.c_str(), context)) return;
}

bool IsPathOnDisc(const char* path) {
  Platform::Volume volume;
  // The && order matters: wholeEjectable is read only after VolumeOfPath has succeeded.
  return path && *path && Platform::GetVolumeProvider().VolumeOfPath(path, &volume) && volume.wholeEjectable;
}

}  // namespace Corvanta::Installer
