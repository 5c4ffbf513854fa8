#include "Corvanta/Error.h"
#include "Corvanta/Installer/DataJobs.h"
#include "Corvanta/Installer/ReadRetry.h"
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
  if (buffer) {
    if (stored == 0) {  // nothing to read: a read at the end would fail
      SetOutput(buffer.get());
      return true;
    }
    ReadRetryState retry;
    InstallerStatus status;
    bool reopen = false;
    for (;;) {
      if (reopen) {
        (void)SFileReopenArchiveFile(SFileGetFileArchive(handle));
        reopen = false;
      }
      if (SFileReadFile(handle, buffer->data(), uint32_t(stored), nullptr)) {
        SetOutput(buffer.get());
        return true;
      }
      if (ReadRetry(retry, status, false, reopen) != kReadAgain) break;
    }
  }
  const uint32_t error = Error::GetLastError();
  const std::string name = JobFileName(handle);
  if (IsNonfatalTarget()) {
    SetError(FormatWarning("WARNING: error %d reading %s from disk ", int(error), name.c_str()).c_str());
    return false;
  }
  const std::string archive = JobArchivePath(handle);
  ReportError(MakeMediaError("{MediaError%dReading%sonDisk%s} {ContactTechSupport} (ReadJob::Execute)", int(error),
                             name.c_str(), JobPathParent(archive.empty() ? name : archive).c_str()));
  return false;
}

}  // namespace Corvanta::Installer
