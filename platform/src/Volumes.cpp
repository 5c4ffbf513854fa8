// Which volume provider answers: an installed one, the fake of CORVANTA_VOLUMES_DIR, or the system's.
#include <atomic>
#include <cstdlib>

#include "Corvanta/Platform/Test/VolumesTesting.h"
#include "Corvanta/Platform/Volumes.h"

namespace Corvanta::Platform {
namespace {

std::atomic<VolumeProvider*> installed{nullptr};

// Decides at every call, so that a test may set or clear the variable between calls.
class DefaultVolumeProvider final : public VolumeProvider {
 public:
  std::vector<Volume> List() override { return Current()->List(); }
  bool IsWholeEjectableMedia(const std::string& device) override { return Current()->IsWholeEjectableMedia(device); }
  bool VolumeOfPath(const std::string& path, Volume* out) override { return Current()->VolumeOfPath(path, out); }
  int Eject(const Volume& volume) override { return Current()->Eject(volume); }

 private:
  static std::unique_ptr<VolumeProvider> Current() {
    const char* root = std::getenv("CORVANTA_VOLUMES_DIR");
    if (root && *root) return MakeFolderVolumeProvider(root);
    return Testing::MakeSystemVolumeProvider(Testing::SystemVolumePaths());
  }
};

}  // namespace

VolumeProvider& GetVolumeProvider() {
  static DefaultVolumeProvider fallback;
  VolumeProvider* provider = installed.load();
  return provider ? *provider : fallback;
}

void SetVolumeProvider(VolumeProvider* provider) { installed.store(provider); }

}  // namespace Corvanta::Platform
