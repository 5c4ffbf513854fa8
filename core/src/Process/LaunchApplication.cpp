// The application route. Each argument entry is handed over as it stands. Where programs cannot
// receive arguments directly, they go through the saved-arguments file that the started program
// reads, keyed by that program's bundle.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "Corvanta/Error.h"
#include "Corvanta/System.h"
#include "Process/ProcessInternal.h"

namespace Corvanta::Process::Internal {
namespace {
std::mutex savedMutex;
System::SavedArguments* saved = nullptr;  // kept for the whole run: earlier programs may still read it

// Records (or, without arguments, forgets) the arguments of the program and rewrites the file
// where the program looks for it: a program started as another user looks in that user's folder.
bool RecordArguments(const std::string& executable, const LaunchOptions* options, const Platform::UserIdentity* runAs) {
  char resolved[PATH_MAX];
  std::string key = System::BundlePathOfExecutable(realpath(executable.c_str(), resolved) ? resolved
                                                                                                    : executable);
  std::vector<std::string> pieces;
  SplitArguments(options, &pieces);
  std::string text;
  for (const std::string& piece : pieces) {
    if (!text.empty()) text += '\n';
    text += piece;
  }
  std::lock_guard<std::mutex> hold(savedMutex);
  if (!saved) saved = new System::SavedArguments;
  if (text.empty()) {
    if (saved->erase(key) == 0) return true;
  } else {
    (*saved)[key] = text;
  }
  return runAs ? System::SaveArgumentsForUser(*saved, uint32_t(runAs->uid), uint32_t(runAs->gid))
               : System::SaveArguments(*saved);
}
}  // namespace

bool LaunchApplication(const std::string& executable, const LaunchOptions* options, LaunchResult* result,
                       const Platform::UserIdentity* runAs) {
  // Only an instance of the user the program would run as can take the request.
  uint32_t user = runAs ? uint32_t(runAs->uid) : uint32_t(getuid());
  if (options && options->reuse && System::FindRunningProcessOfUser(executable.c_str(), 0, user)) {
    // The running instance takes the request; it is watched until it is gone.
    result->state.store(kStateStarted);
    MonitorTarget target;
    target.runningInstance = executable;
    target.instanceUser = user;
    return StartMonitor(std::move(target), options, result);
  }

  Platform::SpawnRequest request;
  request.path = executable.c_str();
  request.runAs = runAs;
  if (System::OpenApplicationAvailable()) {
    if (options)
      for (const Text::String& entry : options->arguments) request.arguments.emplace_back(entry.view());
  } else if (!RecordArguments(executable, options, runAs)) {
    return false;
  }
  Platform::SpawnedProcess started;
  if (int failed = Platform::Spawn(request, &started)) {
    Error::FailErrno(failed, Error::kCategoryFile, "LaunchEx - cannot start \"%s\"", executable.c_str());
    return false;
  }
  result->processId.store(started.pid);
  result->state.store(kStateStarted);
  MonitorTarget target;
  target.pid = started.pid;
  return StartMonitor(std::move(target), options, result);
}

}  // namespace Corvanta::Process::Internal
