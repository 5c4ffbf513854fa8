#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/ReadRetry.h"
#include "DataJobs/DataCheck.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {

bool BlockEntryJob::Execute() {
  auto* source = static_cast<HSFileJobData*>(GetInput(0));
  Lock::RefPtr<ManagedBuffer> stored(static_cast<ManagedBuffer*>(GetInput(1)));
  if (!source || !source->handle || !stored) return false;
  // Stored bytes that are the data were checked as they were read; others are decoded for it.
  DataCheck check(StoredBytesAreData(source->handle) ? nullptr : source->handle);
  if (check.IsRecorded()) {
    ReadRetryState retry;
    bool reopen = false;
    for (;;) {
      // The same entry, by its name in its own archive, decoding.
      Lock::RefPtr<HSFileJobData> decoder =
          OpenDecoder(SFileGetFileName(source->handle), nullptr, SFileGetFileArchive(source->handle), stored.get());
      if (decoder && Decode(decoder->handle, check, nullptr) && check.Matches()) break;
      const InstallerStatus failure =
          DamagedDataError(JobFileName(source->handle), JobArchivePath(source->handle), "BlockEntryJob::Execute");
      if (ReadRetry(retry, failure, false, reopen) != kReadAgain) {
        if (IsNonfatalTarget())
          SetError(failure.message.c_str());
        else
          ReportError(failure);
        return false;
      }
      if (reopen) {
        (void)SFileReopenArchiveFile(SFileGetFileArchive(source->handle));
        reopen = false;
      }
      if (!ReadStoredBytesAgain(source->handle, &stored)) stored = new ManagedBuffer(0);  // fails the next check
    }
  }
  stored->SetIOHandle(source->handle);
  SetOutput(stored.get());
  return true;
}

}  // namespace Corvanta::Installer
