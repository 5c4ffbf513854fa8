// Shared state of the sound system.
#pragma once
#include <atomic>

namespace Corvanta::Frontend::Internal {

// The user interface's log.
constexpr const char* kSoundLogName = "Logs/InstallerUI.log";

extern std::atomic<bool> soundMuted;

}  // namespace Corvanta::Frontend::Internal
