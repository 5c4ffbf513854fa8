#include <cstring>

#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/State/InstallProgress.h"
#include "Corvanta/Installer/State/Progress.h"
#include "Corvanta/Installer/State/RepackTarget.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {

void WriteJob::Fail(const InstallerStatus& status) {
  if (IsNonfatalTarget()) {
    SetError(status.message.c_str());
  } else {
    ReportError(status);
  }
}

void WriteJob::ReportProgress() {
  if (!(params_.weight > 0.0f)) return;
  GetProgressStack().CompleteStep(params_.weight);
  if (!params_.entryName.empty()) InstallProgress::PostStatus(params_.entryName.c_str(), "{Installing%s}", false);
}

bool WriteJob::Execute() {
  auto* targetData = static_cast<RepackTargetData*>(GetInput(0));
  auto* buffer = static_cast<ManagedBuffer*>(GetInput(1));
  if (!targetData || !buffer) return false;
  RepackTarget* target = targetData->GetTarget();
  const size_t size = buffer->GetCapacity();

  // A block that is not what the entry must hold is never written: the install would commit with
  // the entry missing or wrong.
  if (params_.expectedSize != -1 && uint64_t(size) != uint64_t(params_.expectedSize)) {
    Fail(InstallerStatus::MakeError(FormatWarning(
        "Writing file %s to %s. Expected size to be %lld bytes but actual was %llu bytes. (WriteJob::Execute)",
        params_.entryName.c_str(), params_.sourceName.c_str(), static_cast<long long>(params_.expectedSize),
        static_cast<unsigned long long>(size))));
    return false;
  }
  const size_t total = size + params_.zeroFill;
  if (total > UINT32_MAX || (total != size && !buffer->Resize(total))) {
    Fail(InstallerStatus::MakeError(
        FormatLocalizedString("{CouldntWriteFile%s} {ContactTechSupport} (WriteJob::Execute)", params_.entryName.c_str())));
    return false;
  }
  if (total > size) std::memset(buffer->data() + size, 0, total - size);

  InstallerStatus opened = targetData->Open(params_.entryName.c_str(), params_.sourceName.c_str(), uint32_t(total),
                                            params_.options.c_str());
  if (opened.level >= InstallerStatus::kWarning) {
    Fail(opened);
    return false;
  }
  ArchiveFileHandle* output = targetData->GetHandle();
  if (params_.position < 0) {
    FileEntry entry{};
    if (buffer->GetIOHandle() && SFileGetOpenFileEntry(buffer->GetIOHandle(), &entry)) {
      // The entry takes the compressed sizes and flags of the block it receives.
      SFileSetFileEntry(output, &entry);
    } else {
      (void)SFileSetFileSize(output, total);
    }
  }
  ReportProgress();
  InstallerStatus status = target->Write(output, buffer->data(), uint32_t(total), params_.position);
  // A partly written entry is dropped rather than left looking complete; a close that fails may
  // leave the entry unfinished: it is as much a failure as the write.
  InstallerStatus closed = status.level < InstallerStatus::kWarning ? target->Close(output) : target->Discard(output);
  if (status.level < InstallerStatus::kWarning && closed.level >= InstallerStatus::kWarning) {
    status = closed;
    if (status.level < InstallerStatus::kError) status.level = InstallerStatus::kError;
  }
  if (status.level >= InstallerStatus::kWarning) {
    Fail(status);
    return false;
  }
  return true;
}

}  // namespace Corvanta::Installer
