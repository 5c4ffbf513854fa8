/*
 * Gives install jobs two ways to report: ReportError queues a status, while SetError clears the
 * successor and writes to the log alone.
 */
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/State/Jobs.h"

namespace Corvanta::Installer {

InstallerJob::InstallerJob(uint32_t inputCount, uint32_t fileListLine)
    : InstallerJob(inputCount, fileListLine, GetInstallerJobController().GetStatusQueue()) {}

// The count is capped while still unsigned, so a huge value cannot turn negative in the cast.
InstallerJob::InstallerJob(uint32_t inputCount, uint32_t fileListLine, JobStatusQueue& statusQueue)
    : Jobs::Job(int32_t(std::min<uint32_t>(inputCount, Jobs::Job::kMaxInputs))),
      statusQueue_(&statusQueue),
      fileListLine_(fileListLine) {}

InstallerJob::~InstallerJob() = default;

void InstallerJob::ReportError(const InstallerStatus& status) { statusQueue_->Push(status); }

void InstallerJob::SetError(const char* text) {
  ClearSuccessor();
  GetInstallLog().AppendLogLine(text ? text : "");
}

}  // namespace Corvanta::Installer
