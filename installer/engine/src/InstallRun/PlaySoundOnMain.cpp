/*
 * Takes ownership of the posted sound record and frees it after the play attempt; a null record
 * plays nothing.
 */
#include <memory>

#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/Foundation/Bridge.h"

namespace Corvanta::Installer {

int32_t PlaySoundOnMain(SoundOnMain* record) {
  std::unique_ptr<SoundOnMain> owned(record);
  if (owned) (void)SoundPlayNamed(owned->name.c_str(), false, owned->volume);  // a missing sound changes nothing
  return 0;
}

}  // namespace Corvanta::Installer
