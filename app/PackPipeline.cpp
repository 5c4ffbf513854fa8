// The demo's pack and read-back steps, scheduled on the installer's job controller and waited for
// through the install engine, as the install schedules its operations.
#include <sys/stat.h>

#include <cstdio>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine.h"
#include "Corvanta/Installer/InstallProgress.h"
#include "Corvanta/Installer/Progress.h"
#include "Corvanta/Log.h"
#include "Corvanta/Time.h"
#include "PackJobs.h"
#include "StagedPayload.h"
#include "WholeFile.h"

namespace Demo {
namespace {
constexpr const char* kLog = "Logs/Demo.log";

using Corvanta::Installer::InstallerStatus;

// The admission size of a file: its bytes travel from the read job to the write or check job.
uint64_t SizeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? uint64_t(info.st_size) : 0;
}

// Submits one graph of two or more jobs, each feeding the next and each holding the admission.
bool Submit(std::initializer_list<Corvanta::Installer::InstallerJob*> jobs,
            const Corvanta::Lock::RefPtr<Corvanta::Installer::ByteAdmission>& admission) {
  for (Corvanta::Installer::InstallerJob* job : jobs) job->HoldAdmission(admission);
  Corvanta::Installer::InstallerJobController& controller = Corvanta::Installer::GetInstallerJobController();
  if (jobs.size() == 1) return controller.Schedule(Corvanta::Jobs::RefPtr<Corvanta::Jobs::Job>(*jobs.begin()));
  Corvanta::Jobs::JobGraph* graph = Corvanta::Jobs::JobGraph::Create();
  for (Corvanta::Installer::InstallerJob* job : jobs) Corvanta::Jobs::JobGraph::AddJob(graph, job);
  bool ok = true;
  for (int32_t i = 1; ok && i < int32_t(jobs.size()); ++i) ok = Corvanta::Jobs::JobGraph::Connect(graph, i - 1, i, 0);
  ok = ok && Corvanta::Jobs::JobGraph::Submit(graph, &controller);
  Corvanta::Jobs::JobGraph::Destroy(graph);
  return ok;
}

// One step of the demo: a graph per file made by make, each admitted through the byte budget,
// inside its range of the progress; then waits for all of them. The step's status: ERROR when a
// job failed or a graph could not be submitted, CANCEL after a stop request.
template <typename MakeGraph>
InstallerStatus RunStep(Shared* shared, const char* verb, const DemoStep& step, const char* text, const std::string& source,
                        const std::vector<std::string>& files, MakeGraph make) {
  Corvanta::Installer::InstallerEngine& engine = Corvanta::Installer::GetInstallerEngine();
  Corvanta::Installer::ProgressStack& progress = Corvanta::Installer::GetProgressStack();
  shared->verb = verb;
  shared->count = files.size();
  shared->stepWeight = 1.0f / float(files.size());
  shared->done = 0;
  shared->in = 0;
  shared->out = 0;
  EnterStep(step, text);
  InstallerStatus status;
  for (const std::string& relative : files) {
    if (engine.IsStopRequested()) break;
    const uint64_t bytes = SizeOf(source + "/" + relative);
    status.Merge(engine.WaitForRoom(bytes));
    if (Corvanta::Installer::IsError(status)) break;  // the wait has cancelled the jobs
    if (!make(relative, Corvanta::Installer::GetInstallerJobController().Admit(bytes))) {
      status.Merge(InstallerStatus::MakeError("cannot submit the job graph of " + relative));
      break;
    }
  }
  // Also after a failure: every job must be gone before the archive is dropped.
  status.Merge(engine.WaitForJobs(false));
  // A stop that came after the last job still ends the step.
  if (engine.IsStopRequested()) status.Merge(Corvanta::Installer::MakeCancel(""));
  if (Corvanta::Installer::IsError(status)) engine.ClearStatusQueue();
  progress.PopRange();
  if (!Corvanta::Installer::IsError(status) && shared->done != files.size())
    status.Merge(InstallerStatus::MakeError("only " + std::to_string(shared->done.load()) + " of " +
                                            std::to_string(files.size()) + " files " + verb));
  if (status.level == InstallerStatus::kError) std::fprintf(stderr, "demo: %s\n", status.message.c_str());
  if (status.level == InstallerStatus::kCancel) std::fprintf(stderr, "demo: stopped\n");
  return status;
}
}  // namespace

InstallerStatus Pack(const std::string& source, const std::string& target, const std::vector<std::string>& files) {
  Corvanta::Installer::InstallerJobController& controller = Corvanta::Installer::GetInstallerJobController();
  // Also resumes the pools that a stopped run left cancelling.
  if (!controller.Setup()) {
    std::fprintf(stderr, "demo: cannot start the worker pools\n");
    return InstallerStatus::MakeError("cannot start the worker pools");
  }
  Corvanta::Installer::ShowInstallProgressPage("Installing the demo");

  const std::string final = target + "/" + kArchiveName;
  StagedPayload payload(final);
  if (InstallerStatus begun = payload.Begin(); Corvanta::Installer::IsError(begun)) {
    std::fprintf(stderr, "demo: %s\n", begun.message.c_str());
    return begun;
  }
  const std::string& staged = payload.GetStagedPath();
  Shared shared;
  std::string error;
  if (!DemoTools::VrkPack::CreateArchive(staged, shared.settings, &shared.archive, &error)) {
    std::fprintf(stderr, "demo: %s\n", error.c_str());
    return InstallerStatus::MakeError(error);
  }
  uint64_t start = Corvanta::Time::GetElapsedMs();
  InstallerStatus status = RunStep(&shared, "packed", kPackStep, "Packing the payload", source, files,
                                   [&](const std::string& relative, const auto& admission) {
                                     return Submit({new ReadJob(&shared, source, relative), new WriteJob(&shared, relative)},
                                                   admission);
                                   });
  if (Corvanta::Installer::IsError(status)) {
    SFileAbortArchive(shared.archive);
    return status;
  }
  const uint64_t in = shared.in, out = shared.out;
  // The close writes the archive's tables and header.
  if (!DemoTools::VrkPack::CloseArchive(shared.archive, staged, &error)) {
    std::fprintf(stderr, "demo: %s\n", error.c_str());
    return InstallerStatus::MakeError(error);
  }
  PrintLine("packed   %zu files, %llu -> %llu bytes (%.1f%%), archive %s of %llu bytes, in %llu ms", files.size(),
            (unsigned long long)in, (unsigned long long)out, in ? 100.0 * double(out) / double(in) : 0.0, kArchiveName,
            (unsigned long long)SizeOf(staged), (unsigned long long)(Corvanta::Time::GetElapsedMs() - start));
  Corvanta::Log::Printf(0, kLog, "packed %zu files into %s, %llu -> %llu bytes\n", files.size(), staged.c_str(),
                        (unsigned long long)in, (unsigned long long)out);

  start = Corvanta::Time::GetElapsedMs();
  if (!DemoTools::VrkPack::OpenArchive(staged, &shared.archive, &error)) {
    std::fprintf(stderr, "demo: %s\n", error.c_str());
    return InstallerStatus::MakeError(error);
  }
  status = RunStep(&shared, "read", kReadBackStep, "Reading the archive back", source, files,
                   [&](const std::string& relative, const auto& admission) {
                     return Submit({new CheckJob(&shared, source, relative)}, admission);
                   });
  (void)SFileCloseArchive(shared.archive);  // opened for reading: nothing to write back
  if (Corvanta::Installer::IsError(status)) return status;
  PrintLine("read     %zu files back from %s through the archive library, every MD5 matches, in %llu ms on %d threads",
            files.size(), kArchiveName, (unsigned long long)(Corvanta::Time::GetElapsedMs() - start),
            controller.GetPool(controller.GetProcessingPool())->GetThreadCount());
  Corvanta::Log::Printf(0, kLog, "read %zu files back, every MD5 matches\n", files.size());
  // Only a complete, checked archive takes the place of an earlier one.
  if (InstallerStatus committed = payload.Commit(); Corvanta::Installer::IsError(committed)) {
    std::fprintf(stderr, "demo: %s\n", committed.message.c_str());
    return committed;
  }
  PrintLine("commit   %s is in place", kArchiveName);
  Corvanta::Log::Printf(0, kLog, "committed %s\n", final.c_str());
  return status;
}

}  // namespace Demo
