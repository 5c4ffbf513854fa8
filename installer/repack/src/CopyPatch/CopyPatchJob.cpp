/*
 * Copies an open input unchanged into one entry of the repack target, provided its first chunk
 * doesn't parse as a patch. Execute runs two nested loops: the inner one moves chunks from the
 * input to the target and feeds each to the checksum, the outer one starts the entry over when the
 * finished data fail their sums. Both draw on one retry state, so read failures and damaged data
 * count together. An entry that was opened ends in exactly one Close or Discard.
 */
#include "Corvanta/Installer/Repack/CopyPatchJob.h"

#include <memory>

#include "Corvanta/Archive/Patch.h"
#include "Corvanta/Error.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Repack/ReadRetry.h"
#include "DataJobs/DataCheck.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {

// The write code is computed from the members because the entryName parameter has been moved from
// by then. Members are initialized in declaration order, so target_ and entryName_ must stay
// declared ahead of code_.
CopyPatchJob::CopyPatchJob(uint32_t fileListLine, RepackTarget* target, std::string entryName, std::string sourceName,
                           std::string options)
    : InstallerJob(1, fileListLine),
      target_(target),
      entryName_(std::move(entryName)),
      sourceName_(std::move(sourceName)),
      options_(std::move(options)),
      code_(GetInstallerJobController().WriteCodeFor(target_, entryName_, kJobCopyPatch)) {}

// Differs from the other constructor only in handing the given status queue to the base class.
CopyPatchJob::CopyPatchJob(uint32_t fileListLine, RepackTarget* target, std::string entryName, std::string sourceName,
                           std::string options, JobStatusQueue& statusQueue)
    : InstallerJob(1, fileListLine, statusQueue),
      target_(target),
      entryName_(std::move(entryName)),
      sourceName_(std::move(sourceName)),
      options_(std::move(options)),
      code_(GetInstallerJobController().WriteCodeFor(target_, entryName_, kJobCopyPatch)) {}

bool CopyPatchJob::Execute() {
  // The dynamic cast turns an input of another kind into null, which ends in the same error as a
  // missing input or an empty handle.
  auto* input = dynamic_cast<HSFileJobData*>(GetInput(0));
  ArchiveFileHandle* file = input ? input->handle : nullptr;
  if (!file) {
    ReportError(InstallerStatus::MakeError(
        FormatLocalizedString("{InstallFailed} {ContactTechSupport} (CopyPatchJob::Execute)")));
    return false;
  }
  uint64_t size = SFileGetFileSize(file);
  if (size > UINT32_MAX) {
    // Either the size query failed or the file is beyond what an entry can hold.
    ReportError(InstallerStatus::MakeErrorWithAction(
        FormatLocalizedString("{ErrorApplyingPatch%s} (Input of unknown or too large size.) {ContactTechSupport} "
                              "(CopyPatchJob::Execute)",
                              entryName_.c_str()),
        {InstallerStatus::kActionOpen, {}}));
    return false;
  }
  std::unique_ptr<uint8_t[]> chunk(new (std::nothrow) uint8_t[kChunkSize]);
  if (!chunk) {
    ReportError(InstallerStatus::MakeError(
        FormatLocalizedString("{InstallFailed} (Out of memory.) {ContactTechSupport} (CopyPatchJob::Execute)")));
    return false;
  }
  // The sums are complete only at the input's end: data that fail them are discarded and copied
  // again, as a failed read is read again.
  DataCheck check(file);
  // Declared outside both loops so that starting the entry over doesn't grant a fresh set of
  // retries.
  ReadRetryState retry;
  InstallerStatus status;
  bool reopen = false;
  for (;;) {
    // Each pass opens the entry anew, since the previous pass discarded its own. The cast can't
    // lose bits: larger sizes were refused above.
    RepackTarget::OpenResult opened =
        target_->Open(entryName_.c_str(), sourceName_.c_str(), uint32_t(size), options_.c_str(), 0);
    if (opened.status.level >= InstallerStatus::kError) {
      ReportError(opened.status);
      return false;
    }
    // A failed copy must leave no entry behind, whatever went wrong.
    auto discard = [&] { (void)target_->Discard(opened.handle); };

    // Reset for each pass, so the patch test runs again on data that are read again.
    bool firstChunk = true;
    uint32_t answer = kReadAgain;
    for (;;) {
      // Set by ReadRetry, possibly at the end of the previous pass; the archive file is then
      // reopened once, ahead of the next read.
      if (reopen) {
        (void)SFileReopenArchiveFile(SFileGetFileArchive(file));  // a failure shows in the next read
        reopen = false;
      }
      uint32_t count = 0;
      if (SFileReadFile(file, chunk.get(), kChunkSize, &count)) {
        // Only a successful read of zero bytes ends the copy. An empty input stops here at once:
        // no patch test, no write, and an empty entry is closed.
        if (count == 0) break;
        if (firstChunk) {
          // Data that open as a patch would need a transform, which this job doesn't have; copying
          // them would store the patch itself under the entry's name. Failing to parse is the
          // normal case.
          std::unique_ptr<Patch::Patch> patch(Patch::OpenFromMemory(chunk.get(), count));
          if (patch) {
            discard();
            ReportError(InstallerStatus(
                InstallerStatus::kError,
                FormatLocalizedString("{ErrorApplyingPatch%s} ", entryName_.c_str()) +
                    FormatLocalizedString("(Unknown patch type: %d.) {ContactTechSupport} (CopyPatchJob::Execute)",
                                          int32_t(patch->GetTransformType())),
                InstallerStatus::NoAction));
            return false;
          }
          firstChunk = false;
        }
        // Fed before the write and only after a successful read, so the sums cover each chunk once
        // and in order.
        check.Feed(chunk.get(), count);
        InstallerStatus written = target_->Write(opened.handle, chunk.get(), count, -1);
        if (written.level >= InstallerStatus::kError) {
          discard();
          ReportError(written);
          return false;
        }
        continue;
      }
      // A failed read leaves the entry open: when the answer is to read again, the copy goes on
      // after the chunks already written.
      answer = ReadRetry(retry, status, true, reopen);
      if (answer != kReadAgain) break;
    }
    if (answer != kReadAgain) {
      // Worded before the discard, which may change the thread's last error.
      bool warnOnly = answer == kReadGiveUp && IsNonfatalTarget();
      int error = int(Error::GetLastError());
      std::string name = JobFileName(file);
      std::string warning = FormatWarning("WARNING: error %d reading %s from disk ", error, name.c_str());
      InstallerStatus failure =
          MakeMediaError("{MediaError%dReading%sonDisk%s} {ContactTechSupport} (CopyPatchJob::Execute)", error,
                         name.c_str(), JobPathParent(JobArchivePath(file)).c_str());
      discard();
      if (warnOnly) {
        SetError(warning.c_str());
      } else {
        ReportError(failure);
      }
      return false;
    }
    // Reached only after the input's end, with all chunks already in the open entry, hence the
    // discard before anything else.
    if (!check.Matches()) {
      discard();
      status = DamagedDataError(JobFileName(file), JobArchivePath(file), "CopyPatchJob::Execute");
      if (ReadRetry(retry, status, true, reopen) == kReadAgain) {
        (void)SFileSetFilePointer(file, 0, 0);
        // The rewound input is summed from zero again; keeping the old sums would make even good
        // data fail the second pass.
        check.Restart();
        continue;
      }
      // A nonfatal target only records the text through SetError, where others report an error;
      // the job fails in both cases.
      if (IsNonfatalTarget())
        SetError(status.message.c_str());
      else
        ReportError(status);
      return false;
    }
    // The entry is complete only once its close succeeded; a failed close loses the data.
    InstallerStatus closed = target_->Close(opened.handle);
    if (closed.level >= InstallerStatus::kError) {
      ReportError(closed);
      return false;
    }
    return true;
  }
}

}  // namespace Corvanta::Installer
