#include <memory>

#include "Corvanta/Error.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/ReadRetry.h"
#include "Corvanta/Installer/State/InstallProgress.h"
#include "Corvanta/Installer/State/Progress.h"
#include "Corvanta/Installer/State/RepackTarget.h"
#include "DataJobs/DataCheck.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {

void PassThroughJob::ReportProgress() {
  if (!(weight_ > 0.0f)) return;
  GetProgressStack().CompleteStep(weight_);
  if (!outputName_.empty()) InstallProgress::PostStatus(outputName_.c_str(), "{Installing%s}", false);
}

bool PassThroughJob::Execute() {
  auto* input = static_cast<HSFileJobData*>(GetInput(0));
  ArchiveFileHandle* handle = input ? input->handle : nullptr;
  const uint32_t size = uint32_t(SFileGetFileSize(handle));
  std::unique_ptr<uint8_t[]> chunk(new uint8_t[kChunkSize]);
  // The sums are complete only at the input's end, when the entry holds every byte: data that
  // fail them are discarded and copied again, as a failed read is read again.
  DataCheck check(handle);
  ReadRetryState retry;
  InstallerStatus retryStatus;
  bool reopen = false;
  for (;;) {
    RepackTarget::OpenResult opened =
        target_->Open(outputName_.c_str(), sourceName_.c_str(), size, options_.c_str(), 0);
    if (opened.status.level >= InstallerStatus::kError) {
      ReportError(opened.status);
      return false;
    }
    bool complete = false;
    bool writeFailed = false;
    uint32_t retryResult = kReadAgain;
    uint32_t readError = 0;  // of the last failed read, before the retry's own calls
    for (;;) {
      if (reopen) {
        (void)SFileReopenArchiveFile(SFileGetFileArchive(handle));
        reopen = false;
      }
      uint32_t count = 0;
      if (handle && SFileReadFile(handle, chunk.get(), kChunkSize, &count)) {
        if (count == 0) {
          complete = true;
          break;
        }
        check.Feed(chunk.get(), count);
        InstallerStatus written = target_->Write(opened.handle, chunk.get(), count, -1);
        if (written.level >= InstallerStatus::kError) {
          ReportError(written);
          writeFailed = true;
        }
        continue;
      }
      readError = Error::GetLastError();
      retryResult = ReadRetry(retry, retryStatus, true, reopen);
      if (retryResult != kReadAgain) break;
    }

    if (complete && !writeFailed && !check.Matches()) {
      (void)target_->Discard(opened.handle);  // the entry is as good as never written
      retryStatus = DamagedDataError(JobFileName(handle), JobArchivePath(handle), "PassThroughJob::Execute");
      if (ReadRetry(retry, retryStatus, true, reopen) == kReadAgain) {
        (void)SFileSetFilePointer(handle, 0, 0);
        check.Restart();
        continue;
      }
      ReportProgress();
      if (IsNonfatalTarget())
        SetError(retryStatus.message.c_str());
      else
        ReportError(retryStatus);
      return false;
    }

    ReportProgress();
    // An entry that did not get every byte is dropped rather than left looking complete.
    if (!complete || writeFailed) {
      (void)target_->Discard(opened.handle);
    } else {
      // The entry is complete only once closed; a refused close is a failure like a refused write.
      InstallerStatus closed = target_->Close(opened.handle);
      if (closed.level >= InstallerStatus::kWarning) {
        if (closed.level < InstallerStatus::kError) closed.level = InstallerStatus::kError;
        ReportError(closed);
        return false;
      }
    }
    if (!complete && !writeFailed) {
      const std::string name = JobFileName(handle);
      if (retryResult == kReadGiveUp && IsNonfatalTarget()) {
        SetError(FormatWarning("WARNING: error %d reading %s from disk ", int(readError), name.c_str()).c_str());
      } else {
        ReportError(MakeMediaError("{MediaError%dReading%sonDisk%s} {ContactTechSupport} (PassThroughJob::Execute)",
                                   int(readError), name.c_str(), JobPathParent(JobArchivePath(handle)).c_str()));
      }
    }
    return complete;
  }
}

}  // namespace Corvanta::Installer
