// The installer program killed part-way: the tests' build of the program that dies by SIGKILL
// just before a chosen request that changes the disk (a write, a create, a move, a delete).
// CORVANTA_TEST_KILL_AT=N kills it before the Nth such request of the run. With
// CORVANTA_TEST_STEPS_FILE=PATH a run that was not killed writes there how many such requests it
// made, on the next line the numbers of those that were moves or deletes (the commit's steps
// among them), and on the third the number of the first one past the point of no return (0 when
// the run never got there), so that a test can spread its kill points over the whole run and over
// the commit, or kill the run at every step from the commit on.
// CORVANTA_TEST_INTERRUPT_AT sends it Ctrl-C (SIGINT) instead and holds the request until the
// program's loop has taken it: "execute" at the first write of the install run's workers, before
// the point of no return; "commit" at the commit's first move of an object from its temporary name
// into place, past it.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Corvanta/Test/FaultInjection.h"

#define main RunInstaller
#include "main.cpp"
#undef main

namespace {

using Corvanta::Test::FileFault;

struct KillPlan {
  uint32_t target = 0;  // 0: never
  enum class Interrupt { kNever, kExecute, kCommit } interrupt = Interrupt::kNever;
  pthread_t mainThread = pthread_self();
  std::atomic<bool> interrupted{false};
  std::atomic<uint32_t> seen{0};
  std::atomic<uint32_t> firstPastPointOfNoReturn{0};
  std::mutex movesMutex;
  std::vector<uint32_t> moves;  // the step numbers of moves and deletes
};

bool ChangesTheDisk(FileFault fault) {
  switch (fault) {
    case FileFault::kWrite:
    case FileFault::kCreate:
    case FileFault::kRename:
    case FileFault::kDelete:
    case FileFault::kRemoveDirectory:
      return true;
    default:
      return false;
  }
}

bool EndsWith(const char* text, const char* end) {
  const size_t length = text ? std::strlen(text) : 0, endLength = std::strlen(end);
  return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

bool IsInterruptPending() {
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, SIGINT) == 1;
}

// Ctrl-C, and a wait (of at most ten seconds) until the program's loop has taken it.
void InterruptAndWait() {
  kill(getpid(), SIGINT);
  for (int i = 0; i < 10000 && IsInterruptPending(); ++i) usleep(1000);
}

// On the requesting thread, before the request reaches the disk.
void CountStep(FileFault fault, const Corvanta::File::Request* request, void* context) {
  if (!ChangesTheDisk(fault)) return;
  auto* plan = static_cast<KillPlan*>(context);
  const Corvanta::Installer::InstallerEngine& engine = Corvanta::Installer::GetInstallerEngine();
  const bool inExecute = plan->interrupt == KillPlan::Interrupt::kExecute && fault == FileFault::kWrite &&
                         !pthread_equal(pthread_self(), plan->mainThread) && engine.IsInstallRunning() &&
                         !engine.IsPastPointOfNoReturn();
  const bool inCommit = plan->interrupt == KillPlan::Interrupt::kCommit && fault == FileFault::kRename && request &&
                        EndsWith(request->path, ".temp") && engine.IsPastPointOfNoReturn();
  if ((inExecute || inCommit) && !plan->interrupted.exchange(true)) InterruptAndWait();
  const uint32_t step = ++plan->seen;
  uint32_t none = 0;
  if (engine.IsPastPointOfNoReturn()) (void)plan->firstPastPointOfNoReturn.compare_exchange_strong(none, step);
  if (step == plan->target) kill(getpid(), SIGKILL);
  if (fault == FileFault::kRename || fault == FileFault::kDelete || fault == FileFault::kRemoveDirectory) {
    std::lock_guard<std::mutex> lock(plan->movesMutex);
    plan->moves.push_back(step);
  }
}

}  // namespace

int main() {
  KillPlan plan;
  if (const char* at = std::getenv("CORVANTA_TEST_KILL_AT")) plan.target = uint32_t(std::strtoul(at, nullptr, 10));
  if (const char* at = std::getenv("CORVANTA_TEST_INTERRUPT_AT"))
    plan.interrupt = std::strcmp(at, "execute") == 0 ? KillPlan::Interrupt::kExecute
                     : std::strcmp(at, "commit") == 0 ? KillPlan::Interrupt::kCommit
                                                      : KillPlan::Interrupt::kNever;
  int status = 0;
  {
    Corvanta::Test::FaultInjection faults;
    faults.SetHook(CountStep, &plan);
    status = RunInstaller();
    faults.SetHook(nullptr, nullptr);
  }
  if (const char* path = std::getenv("CORVANTA_TEST_STEPS_FILE")) {
    if (FILE* out = std::fopen(path, "w")) {
      std::fprintf(out, "%u\n", plan.seen.load());
      std::lock_guard<std::mutex> lock(plan.movesMutex);
      for (uint32_t step : plan.moves) std::fprintf(out, "%u ", step);
      std::fprintf(out, "\n%u\n", plan.firstPastPointOfNoReturn.load());
      std::fclose(out);
    }
  }
  return status;
}
