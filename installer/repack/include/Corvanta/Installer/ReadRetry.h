// What a job does after a failed read of installer data: read again, give up, or stop. The first
// failure is retried at once; the second is logged and starts a 60-second clock; later ones ask
// for the installer-data disc where the caller may, until the time runs out or a stop comes.
//
// A state serves one read operation of one job and stays on that job's thread. The disc request
// blocks the calling pool thread while the main thread shows it.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Status.h"
#include "Corvanta/SFile.h"

namespace Corvanta::Installer {

struct ReadRetryState {
  uint32_t attempts = 0;      // failed reads seen so far
  uint32_t startSeconds = 0;  // monotonic seconds at the second failure
};

enum ReadRetryAnswer : uint32_t {
  kReadAgain = 0,
  kReadGiveUp = 1,  // more than 60 seconds since the second failure
  kReadStop = 2,    // a stop, or no disc to ask for, or the user did not give it
};

// lastStatus is read only for its message. requestMedium: the caller may ask for the disc;
// *reopen is set when the user supplied it, and the caller then reopens the archive's file.
ReadRetryAnswer ReadRetry(ReadRetryState& state, const InstallerStatus& lastStatus, bool requestMedium,
                          bool& reopen);
// True, with reopen set, when the "MacOS_InstallerData" medium was missing and the user gave it.
bool RequestInstallerDataMedium(ReadRetryState& state, bool requestMedium, bool& reopen);

// What a streaming job reports when its reads of the input were given up: the install-log
// warning for a non-fatal target after the time ran out, else the media ERROR (action 108) naming
// the input and the folder of its archive. `where` is the reporting job, "CopyPatchJob::Execute".
std::string MakeReadWarning(ArchiveFileHandle* input);
InstallerStatus MakeMediaError(ArchiveFileHandle* input, const char* where);

}  // namespace Corvanta::Installer
