#include "Corvanta/Error.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/ReadRetry.h"
#include "DataJobs/DataCheck.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {

bool ReadJob::Execute() {
  auto* input = static_cast<HSFileJobData*>(GetInput(0));
  ArchiveFileHandle* handle = input ? input->handle : nullptr;
  const uint64_t stored = SFileGetFileCompressedSize(handle);
  // A failed size query (all ones) must not become the size of the buffer.
  const bool sized = handle && stored <= UINT32_MAX;
  Lock::RefPtr<ManagedBuffer> buffer;
  if (sized) {
    buffer = Lock::RefPtr<ManagedBuffer>(new ManagedBuffer(size_t(stored)));
    if (buffer->GetCapacity() != stored) buffer = nullptr;
  }
  // Stored bytes that are the file's data are checked here; any other form where it is decoded.
  DataCheck check(StoredBytesAreData(handle) ? handle : nullptr);
  bool damaged = false;
  if (buffer) {
    ReadRetryState retry;
    InstallerStatus status;
    bool reopen = false;
    for (;;) {
      if (reopen) {
        (void)SFileReopenArchiveFile(SFileGetFileArchive(handle));
        reopen = false;
      }
      // Nothing to read for an empty file: a read at the end would fail.
      (void)SFileSetFilePointer(handle, 0, 0);  // every attempt reads the whole file
      if (stored == 0 || SFileReadFile(handle, buffer->data(), uint32_t(stored), nullptr)) {
        if (check.MatchesWhole(buffer->data(), buffer->size)) {
          SetOutput(buffer.get());
          return true;
        }
        damaged = true;
        status = DamagedDataError(JobFileName(handle), JobArchivePath(handle), "ReadJob::Execute");
      } else {
        damaged = false;
      }
      if (ReadRetry(retry, status, false, reopen) != kReadAgain) break;
    }
  }
  const uint32_t error = Error::GetLastError();
  const std::string name = JobFileName(handle);
  const std::string archive = JobArchivePath(handle);
  if (IsNonfatalTarget()) {
    SetError(damaged ? DamagedDataError(name, archive, "ReadJob::Execute").message.c_str()
                     : FormatWarning("WARNING: error %d reading %s from disk ", int(error), name.c_str()).c_str());
    return false;
  }
  if (damaged) {
    ReportError(DamagedDataError(name, archive, "ReadJob::Execute"));
    return false;
  }
  ReportError(MakeMediaError("{MediaError%dReading%sonDisk%s} {ContactTechSupport} (ReadJob::Execute)", int(error),
                             name.c_str(), JobPathParent(archive.empty() ? name : archive).c_str()));
  return false;
}

}  // namespace Corvanta::Installer
