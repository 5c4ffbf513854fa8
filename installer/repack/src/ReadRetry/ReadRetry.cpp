#include "Corvanta/Installer/Repack/ReadRetry.h"

#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Time.h"

namespace Corvanta::Installer {

namespace {
constexpr uint32_t kRetrySeconds = 60;
// At this failure the disc is asked for whatever the clock says, so a user who left the machine
// still gets the request once.
constexpr uint32_t kForcedMediumCheck = 49;
}  // namespace

uint32_t ReadRetry(ReadRetryState& state, const InstallerStatus& last, bool requestMedium, bool& reopen) {
  const uint32_t failures = state.attempts++;
  if (failures == 0) return kReadAgain;
  if (failures != kForcedMediumCheck) {
    if (GetInstallerEngine().IsStopRequested()) return kReadStop;
    if (failures == 1) {
      GetInstallLog().AppendLogLine(("Error encountered. Retrying: " + last.message).c_str());
      state.startSeconds = uint32_t(Time::GetElapsedSec());
      return kReadAgain;
    }
    if (uint32_t(Time::GetElapsedSec()) - state.startSeconds > kRetrySeconds) return kReadGiveUp;
  }
  return RequestInstallerDataMedium(state, requestMedium, reopen) ? kReadAgain : kReadStop;
}

}  // namespace Corvanta::Installer
