#include "Corvanta/Error.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/ReadRetry.h"
#include "DataJobs/DataCheck.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {

bool DecompressJob::Execute() {
  Lock::RefPtr<HSFileJobData> decoder(static_cast<HSFileJobData*>(GetInput(0)));
  Lock::RefPtr<ManagedBuffer> stored(static_cast<ManagedBuffer*>(GetInput(1)));
  ArchiveFileHandle* const first = decoder ? decoder->handle : nullptr;
  DataCheck check(first);
  const std::string name = JobFileName(first);
  const std::string archive = JobArchivePath(source_.raw ? source_.raw->handle : nullptr);
  // Stored bytes that were read whole and do not decode, or decode to other data than the
  // archive's sums describe, are damaged.
  bool damaged = false;
  ReadRetryState retry;
  bool reopen = false;
  // The handle decodes the stored bytes the read job brought, in place of its archive's; data that
  // fail, are read again and decoded by a decoder of their own.
  bool attached = decoder && AttachStoredBytes(first, stored.get());
  for (;;) {
    Lock::RefPtr<ManagedBuffer> output;
    if (attached && Decode(decoder->handle, check, &output) && check.Matches()) {
      SetOutput(output.get());
      return true;
    }
    damaged = attached;
    if (!source_.raw) break;
    const InstallerStatus failure = DamagedDataError(name, archive, "DecompressJob::Execute");
    if (ReadRetry(retry, failure, false, reopen) != kReadAgain) break;
    if (reopen) {
      (void)SFileReopenArchiveFile(SFileGetFileArchive(source_.raw->handle));
      reopen = false;
    }
    attached = false;
    if (ReadStoredBytesAgain(source_.raw->handle, &stored)) {
      decoder = OpenDecoder(source_.name, source_.md5.data(), source_.archive, stored.get());
      attached = decoder.get() != nullptr;
    }
  }
  const uint32_t error = Error::GetLastError();
  if (IsNonfatalTarget()) {
    SetError(damaged ? DamagedDataError(name, archive, "DecompressJob::Execute").message.c_str()
                     : FormatWarning("WARNING: error %d decompressing %s from disk ", int(error), name.c_str()).c_str());
    return false;
  }
  if (damaged) {
    ReportError(DamagedDataError(name, archive, "DecompressJob::Execute"));
    return false;
  }
  ReportError(MakeMediaError("{MediaError%dReading%sonDisk%s} : DecompressJob::Execute()", int(error), name.c_str(),
                             JobPathParent(name).c_str()));
  return false;
}

}  // namespace Corvanta::Installer
