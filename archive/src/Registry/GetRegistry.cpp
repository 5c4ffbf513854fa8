// Building the registry on first use, the open sequence counter, and the module's shutdown.
#include <atomic>
#include <cstring>

#include "Archive/Errors.h"
#include "Corvanta/Lock.h"
#include "Corvanta/Thread.h"
#include "Registry/BasePath.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {
namespace {
std::atomic<uint8_t> done{0};
std::atomic<int32_t> initCounter{0};
// Allocated by the first build and kept: archives may still be released while the process exits.
Registry* registry = nullptr;
std::atomic<uint32_t> openSequence{kFirstOpenSequence};

void Build() {
  if (!registry) registry = new Registry();
  for (ArchiveSlot& slot : registry->slots) {
    slot.handle.store(0, std::memory_order_relaxed);
    slot.archive.store(nullptr, std::memory_order_relaxed);
    slot.state.store(0, std::memory_order_relaxed);
    slot.closeWord.store(0, std::memory_order_relaxed);
    slot.teardownOwner.store(0, std::memory_order_relaxed);
  }
  registry->slotCounter.store(0, std::memory_order_relaxed);
  std::memset(registry->switches, 0, sizeof registry->switches);
  Internal::ApplicationBasePath(registry->applicationBasePath, sizeof registry->applicationBasePath);
  std::memcpy(registry->basePath, registry->applicationBasePath, sizeof registry->basePath);
  // A recursive mutex needs no resources on this system; should its making fail, say so.
  if (!Lock::MutexInitRecursive(&registry->basePathMutex))
    PrintStderr("GetRegistry - the base-path mutex could not be made\n");
  (void)Thread::Group::Init(&registry->group);  // the processor count it answers is not needed
}
}  // namespace

Registry* GetRegistry() {
  if (done.load(std::memory_order_acquire)) return registry;
  if (initCounter.fetch_add(1, std::memory_order_acq_rel) == 0) {
    Build();
    done.store(1, std::memory_order_release);
  } else {
    while (!done.load(std::memory_order_acquire)) (void)Thread::SleepMs(1);  // always true
  }
  return registry;
}

void ShutdownRegistry() {
  if (!done.load(std::memory_order_acquire)) return;
  Thread::Group::Destroy(&registry->group);
  // Nothing holds it at shutdown; a failure would only mean it was never made.
  (void)Lock::MutexDestroy(&registry->basePathMutex);
  done.store(0, std::memory_order_release);
  initCounter.store(0, std::memory_order_release);
}

uint32_t NextOpenSequence() { return openSequence.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace Corvanta::Varko
