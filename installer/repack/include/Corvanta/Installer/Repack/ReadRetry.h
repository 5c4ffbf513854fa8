// The one retry policy for reads of installer data: the first failure is read again at once, the
// second is logged and starts a 60-second clock, later ones ask for the installer-data disc where
// the caller may, and the caller gives up after more than 60 seconds or on a stop request.
#pragma once
#include <cstdint>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// One per job and read operation.
struct ReadRetryState {
  uint32_t attempts = 0;      // failed reads seen so far
  uint32_t startSeconds = 0;  // monotonic seconds at the second failure
};

enum ReadRetryResult : uint32_t {
  kReadAgain = 0,
  kReadGiveUp = 1,  // more than 60 seconds since the second failure
  kReadStop = 2,    // a stop request, or the disc is there, unknown, not to be asked for or not given
};

// After a failed read. last is read only for its message; reopen is set when the user supplied the
// disc again, and the caller then reopens the archive's file before reading.
uint32_t ReadRetry(ReadRetryState& state, const InstallerStatus& last, bool requestMedium, bool& reopen);
// True when the installer-data disc ("MacOS_InstallerData": display name, volume, marker file) was
// missing and the user has supplied it; never asks after a stop request.
bool RequestInstallerDataMedium(ReadRetryState& state, bool requestMedium, bool& reopen);

}  // namespace Corvanta::Installer
