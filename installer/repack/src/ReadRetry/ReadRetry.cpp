#include "Corvanta/Installer/ReadRetry.h"

#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/InstallLog.h"
#include "Corvanta/Time.h"

namespace Corvanta::Installer {

namespace {
constexpr uint32_t kGiveUpAfterSeconds = 60;
constexpr uint32_t kAlwaysAskAtAttempt = 49;  // failure number 50 asks for the disc even late
}  // namespace

ReadRetryAnswer ReadRetry(ReadRetryState& state, const InstallerStatus& lastStatus, bool requestMedium,
                          bool& reopen) {
  uint32_t before = state.attempts++;
  if (before == 0) return kReadAgain;
  // A stop ends the retries before anything else: the user must not be asked for a disc after
  // asking the install to stop.
  if (GetInstallerEngine().IsStopRequested()) return kReadStop;
  if (before == 1) {
    GetInstallLog().AppendLogLine("Error encountered. Retrying: " + lastStatus.message);
    state.startSeconds = uint32_t(Time::GetElapsedSec());
    return kReadAgain;
  }
  if (before != kAlwaysAskAtAttempt && uint32_t(uint32_t(Time::GetElapsedSec()) - state.startSeconds) > kGiveUpAfterSeconds) {
    return kReadGiveUp;
  }
  return RequestInstallerDataMedium(state, requestMedium, reopen) ? kReadAgain : kReadStop;
}

}  // namespace Corvanta::Installer
