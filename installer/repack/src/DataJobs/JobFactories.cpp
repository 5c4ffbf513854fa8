/*
 * Makes the jobs of a repack chain and links each to the one before it. A factory sets the job's
 * fixed input, such as a handle or a target, in slot 0, then AddConnectedJob feeds the given slot
 * from the job at index and moves index on to the new job. Callers therefore add jobs in data
 * order, beginning with AddReadJob, which has no predecessor, and pass the same index through.
 */
#include <cstring>

#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/Repack/DataJobs.h"
#include "Corvanta/Installer/State/RepackTarget.h"
#include "DataJobs/DataJobsInternal.h"

namespace Corvanta::Installer {
namespace {

RereadSource MakeRereadSource(HSFileJobData* raw, const char* name, const uint8_t* md5, ArchiveHandle archive) {
  RereadSource source;
  source.raw = raw;
  // A std::string must not be built from a null pointer, so a null name becomes an empty one.
  source.name = name ? name : "";
  if (md5) std::memcpy(source.md5.data(), md5, source.md5.size());
  source.archive = archive;
  return source;
}

}  // namespace

InstallerStatus ConnectFailure() {
  LogJobGraphFailure("Failed to connect jobs");
  return InstallerStatus::MakeError(MakeInstallFailedStatus());
}

InstallerStatus AddConnectedJob(Jobs::JobGraph* graph, Jobs::Job* job, int32_t slot, int32_t& index) {
  Lock::RefPtr<Jobs::Job> hold(job);
  const int32_t added = Jobs::JobGraph::AddJob(graph, job);
  if (added < 0 || !Jobs::JobGraph::Connect(graph, index, added, slot)) return ConnectFailure();
  // Until here index still names the predecessor, which Connect needs; after a refusal it is left
  // unchanged.
  index = added;
  return InstallerStatus::OK;
}

InstallerStatus AddReadJob(Jobs::JobGraph* graph, uint32_t fileListLine, HSFileJobData* input, int32_t& index) {
  Lock::RefPtr<ReadJob> job(new ReadJob(fileListLine));
  (void)job->SetInput(0, input);
  index = Jobs::JobGraph::AddJob(graph, job.get());
  return InstallerStatus::OK;
}

InstallerStatus AddDecompressJob(Jobs::JobGraph* graph, uint32_t fileListLine, const char* sourceName,
                                 const uint8_t* md5, ArchiveHandle archive, int32_t slot, int32_t& index,
                                 HSFileJobData* raw) {
  Lock::RefPtr<HSFileJobData> detached(new HSFileJobData);
  InstallerStatus status = VRKFile::OpenDetached(sourceName, md5, archive, 0, &detached->handle);
  // A handle that did not open stops here, before any job joins the graph, so index still names
  // the predecessor.
  if (status.level >= InstallerStatus::kWarning) return status;
  Lock::RefPtr<DecompressJob> job(new DecompressJob(fileListLine, MakeRereadSource(raw, sourceName, md5, archive)));
  (void)job->SetInput(0, detached.get());
  InstallerStatus connected = AddConnectedJob(graph, job.get(), slot, index);
  // The open may have succeeded with a status below kWarning that is worth keeping; it is returned
  // unless connecting gave something above kSuccess.
  return connected.level > InstallerStatus::kSuccess ? connected : status;
}

InstallerStatus AddCompressJob(Jobs::JobGraph* graph, uint32_t fileListLine, RepackTarget* target, uint32_t size,
                               uint32_t flags, int32_t slot, int32_t& index) {
  // With no compressor index does not move, so the next job is fed straight from the predecessor:
  // read, then write.
  if (!target->UsesCompressor()) return InstallerStatus::OK;
  Lock::RefPtr<HSFileJobData> compressor(new HSFileJobData);
  InstallerStatus status = target->OpenCompressor(size, flags, &compressor->handle);
  if (status.level >= InstallerStatus::kWarning) return status;
  Lock::RefPtr<CompressJob> job(new CompressJob(fileListLine));
  (void)job->SetInput(0, compressor.get());
  InstallerStatus connected = AddConnectedJob(graph, job.get(), slot, index);
  return connected.level > InstallerStatus::kSuccess ? connected : status;
}

InstallerStatus AddWriteJob(Jobs::JobGraph* graph, uint32_t fileListLine, RepackTarget* target,
                            WriteJobParams params, int32_t slot, int32_t& index) {
  // Taken before params is moved into the job, as the move may leave entryName empty.
  const uint32_t code = GetInstallerJobController().WriteCodeFor(target, params.entryName, kJobWrite);
  Lock::RefPtr<WriteJob> job(new WriteJob(std::move(params), fileListLine, code));
  Lock::RefPtr<RepackTargetData> data(new RepackTargetData(target));
  (void)job->SetInput(0, data.get());
  return AddConnectedJob(graph, job.get(), slot, index);
}

InstallerStatus AddBlockEntryJob(Jobs::JobGraph* graph, uint32_t fileListLine, HSFileJobData* input, int32_t slot,
                                 int32_t& index) {
  Lock::RefPtr<BlockEntryJob> job(new BlockEntryJob(fileListLine));
  (void)job->SetInput(0, input);
  return AddConnectedJob(graph, job.get(), slot, index);
}

}  // namespace Corvanta::Installer
