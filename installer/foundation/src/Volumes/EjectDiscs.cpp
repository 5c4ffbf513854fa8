// Ejecting the product's discs while the user is asked for another one.
#include <mutex>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Volumes.h"
#include "Corvanta/Platform/Volumes.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {
namespace {

struct DiscNames {
  std::mutex mutex;
  std::vector<std::string> names{"Gravok II Disc 1", "Gravok II Disc 2", "Gravok II Disc 3",
                                 "Gravok II Disc 4", "Gravok II Disc 5", "Gravok II Disc 6"};
};

DiscNames& GetDiscNames() {
  static DiscNames names;
  return names;
}

}  // namespace

void SetProductDiscNames(std::vector<std::string> names) {
  DiscNames& discs = GetDiscNames();
  std::lock_guard<std::mutex> hold(discs.mutex);
  discs.names = std::move(names);
}

std::vector<std::string> GetProductDiscNames() {
  DiscNames& discs = GetDiscNames();
  std::lock_guard<std::mutex> hold(discs.mutex);
  return discs.names;
}

void EjectDiscs(const char* keepVolume, const char* keepCheckFile) {
  std::vector<std::string> names = GetProductDiscNames();
  Platform::VolumeProvider& provider = Platform::GetVolumeProvider();
  // Only the product's own discs: a stick or a disc of the user's stays where it is.
  std::vector<Platform::Volume> ejected;
  for (const Platform::Volume& volume : provider.List()) {
    if (!volume.wholeEjectable) continue;
    if (keepVolume && *keepVolume && String::EqualNoCase(volume.name.c_str(), keepVolume) &&
        FindDiscVolume(keepVolume, keepCheckFile) == PathToWindows(volume.mountPath == "/" ? "/" : volume.mountPath + "/"))
      continue;
    for (const std::string& name : names)
      if (String::EqualNoCase(volume.name.c_str(), name.c_str())) {
        ejected.push_back(volume);
        break;
      }
  }
  for (const Platform::Volume& volume : ejected) (void)provider.Eject(volume);  // a disc in use stays in
}

}  // namespace Corvanta::Installer
