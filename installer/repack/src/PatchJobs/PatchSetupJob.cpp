#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Repack/Converter.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/Repack/HCUpdate.h"
#include "Corvanta/Installer/Repack/PatchJobs.h"
#include "DataJobs/DataJobsInternal.h"
#include "DataJobs/JobFailure.h"

namespace Corvanta::Installer {
namespace {

bool IsStopping(const InstallerStatus& status) { return status.level >= InstallerStatus::kWarning; }

// Opens the input's stored bytes for a read job; the status of the open.
InstallerStatus OpenRaw(const ResolvedInput& input, const Md5Digest& digest, Lock::RefPtr<HSFileJobData>* file) {
  *file = new HSFileJobData;
  return OpenResolvedInput(input, digest.data(), kOpenRaw, &(*file)->handle);
}

// Adds the read job of the open input, and its decompress job when it is stored compressed; index
// is left at the job that yields the input's data.
InstallerStatus AddReading(Jobs::JobGraph* graph, const ResolvedInput& input, const Md5Digest& digest,
                           HSFileJobData* file, uint32_t fileListLine, int32_t& index) {
  InstallerStatus status;
  status.Merge(AddReadJob(graph, fileListLine, file, index));
  if (!IsStopping(status) && SFileIsFileCompressed(file->handle))
    status.Merge(AddDecompressJob(graph, fileListLine, input.name.c_str(), digest.data(), input.archive, 1, index, file));
  return status;
}

// What the extension holds in memory at most: every file it reads, whole.
uint64_t BytesRead(Jobs::JobGraph* graph) {
  uint64_t bytes = 0;
  for (size_t i = 0; i < graph->GetJobCount(); ++i) {
    Lock::RefPtr<Jobs::Job> job = Jobs::JobGraph::GetJob(graph, int32_t(i));
    if (!dynamic_cast<ReadJob*>(job.get())) continue;
    auto* file = dynamic_cast<HSFileJobData*>(job->GetInput(0));
    const uint64_t size = file ? SFileGetFileSize(file->handle) : ~0ull;
    if (size != ~0ull) bytes += size;
  }
  return bytes;
}

}  // namespace

PatchSetupJob::PatchSetupJob(uint32_t fileListLine) : PatchSetupJob(fileListLine, GetInstallerJobController()) {}

// Run inline: the extension is built on the thread that builds graphs, never beside a builder.
PatchSetupJob::PatchSetupJob(uint32_t fileListLine, InstallerJobController& controller)
    : InstallerJob(2, fileListLine, controller.GetStatusQueue()), controller_(controller) {
  SetRunInline(true);
}

bool PatchSetupJob::Execute() {
  auto* firstPatch = dynamic_cast<ManagedBuffer*>(GetInput(0));
  auto* data = dynamic_cast<PatchSetupData*>(GetInput(1));
  InstallerStatus status;
  bool submitted = false;
  if (!firstPatch || !data) {
    status = InstallerStatus::MakeError(
        FormatLocalizedString("{InstallFailed} {ContactTechSupport} (PatchSetupJob::Execute)"));
  } else {
    Jobs::JobGraph* graph = Jobs::JobGraph::Create();
    status = Extend(GetInstallerState(), *data, firstPatch, graph);
    if (!IsStopping(status)) {
      // Inside the update loop there is no waiting for room: the bytes are admitted as they are.
      Lock::RefPtr<ByteAdmission> admission = controller_.Admit(BytesRead(graph));
      for (size_t i = 0; i < graph->GetJobCount(); ++i) {
        if (auto* job = dynamic_cast<InstallerJob*>(Jobs::JobGraph::GetJob(graph, int32_t(i)).get()))
          job->HoldAdmission(admission);
      }
      submitted = Jobs::JobGraph::Submit(graph, &controller_);
      if (!submitted) {
        LogJobGraphFailure("Failed to assign work order");
        status.Merge(InstallerStatus::MakeError(MakeInstallFailedStatus()));
      }
    }
    Jobs::JobGraph::Destroy(graph);
  }
  if (submitted) return true;
  // Nothing waits for this job's result: unless the failure is reported, the entry is silently
  // missing from an install that succeeds. A warning that stopped the extension is an error too.
  if (IsNonfatalTarget()) {
    SetError(status.message.c_str());
  } else {
    ReportError(status.level == InstallerStatus::kWarning ? InstallerStatus::MakeError(status.message) : status);
  }
  return false;
}

InstallerStatus PatchSetupJob::AddSourceJobs(InstallerState& state, const PatchSetupData& data, Jobs::JobGraph* graph,
                                             int32_t& sourceIndex, const uint8_t* patchData, size_t patchLength,
                                             uint32_t fileListLine) {
  if (!HCUpdate::PatchNeedsSource(patchData, patchLength)) return InstallerStatus::OK;
  ResolvedInput old;
  InstallerStatus status;
  if (data.sourceArchive != 0) {
    old = ResolvedInput{data.sourceArchive, data.names[0]};
  } else {
    status = Converter::ResolveInput(state, data.names[0], data.digests[0], data.channels[0], &old);
    if (IsStopping(status)) return status;
  }
  Lock::RefPtr<HSFileJobData> file;
  status = OpenRaw(old, data.digests[0], &file);
  if (IsStopping(status)) return status;
  status.Merge(AddReading(graph, old, data.digests[0], file.get(), fileListLine, sourceIndex));
  return status;
}

InstallerStatus PatchSetupJob::Extend(InstallerState& state, const PatchSetupData& data, ManagedBuffer* firstPatch,
                                      Jobs::JobGraph* graph) {
  const uint32_t line = GetFileListLine();
  const uint32_t first = data.firstPatchIndex;
  if (first < 1 || first >= uint32_t(kRepackInputCount) || data.names[first].empty() || !data.target) {
    return InstallerStatus::MakeError(
        FormatLocalizedString("{InstallFailed} {ContactTechSupport} (PatchSetupJob::Execute)"));
  }
  int32_t sourceIndex = -1;
  InstallerStatus status =
      AddSourceJobs(state, data, graph, sourceIndex, firstPatch->data(), firstPatch->size, line);
  if (IsStopping(status)) return status;

  int32_t previous = ConnectPatchJob(graph, sourceIndex, data.names[first], data.digests[first], firstPatch, line);
  if (previous < 0) return ConnectFailure();

  for (uint32_t i = first + 1; i < uint32_t(kRepackInputCount); ++i) {
    if (data.names[i].empty()) continue;
    // Once stopped, the later inputs are still looked up, so that the most severe failure among
    // them is the one reported; nothing more is added.
    ResolvedInput patch;
    status.Merge(Converter::ResolveInput(state, data.names[i], data.digests[i], data.channels[i], &patch));
    if (IsStopping(status)) continue;
    Lock::RefPtr<HSFileJobData> file;
    status = OpenRaw(patch, data.digests[i], &file);
    if (IsStopping(status)) continue;
    int32_t reading = -1;
    status.Merge(AddReading(graph, patch, data.digests[i], file.get(), line, reading));
    if (IsStopping(status)) continue;
    const int32_t patchJob = AddPatchJob(graph, data.names[i], data.digests[i], line);
    if (!Jobs::JobGraph::Connect(graph, previous, patchJob, 0) || !Jobs::JobGraph::Connect(graph, reading, patchJob, 1)) {
      status.Merge(ConnectFailure());
      continue;
    }
    previous = patchJob;
  }
  if (IsStopping(status)) return status;

  const uint32_t flags = data.target->AdjustFileFlags(data.outputName.c_str(), 1);
  // The compressor is opened before the patched size is known; the compress job sets it.
  status.Merge(AddCompressJob(graph, line, data.target, 1, flags, 1, previous));
  if (IsStopping(status)) return status;
  WriteJobParams params;
  params.entryName = data.outputName;
  params.sourceName = data.names[0];
  params.options = data.options;
  params.weight = data.weight;
  params.position = data.position;
  params.expectedSize = data.expectedSize;
  params.zeroFill = 0;
  status.Merge(AddWriteJob(graph, line, data.target, std::move(params), 1, previous));
  return status;
}

}  // namespace Corvanta::Installer
