// What the install run shares with the install request: the failure sound and the messages boxes
// of one button.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer::Internal {

inline constexpr char kFailureSound[] = "Audio\\InstallFailed.wav";
inline constexpr int32_t kFailureSoundVolume = 40;

// The key (such as "{InstallFailed}") through the installer localisation.
std::string Localized(const char* key);
// The failure sound, unless the engine runs quietly; the caller's thread.
void PlayFailureSound();
// The list under the localised heading with the one button "{OK}", the default answer.
int32_t ShowWithOK(const std::vector<InstallerStatus>& results, const char* headingKey);

}  // namespace Corvanta::Installer::Internal
