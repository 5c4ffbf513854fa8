// The core library's start-up: registers the core modules before main runs. Every use token is
// destroyed at exit in the reverse order, so the modules shut down in dependency order.
#include <cstdlib>

#include "Corvanta/File.h"
#include "Corvanta/Log.h"
#include "Corvanta/System.h"
#include "Corvanta/Thread.h"
#include "Corvanta/ThreadLocalStorage.h"
#include "Corvanta/Time.h"
#include "Corvanta/Using.h"
#include "Thread/ThreadModule.h"

namespace Corvanta::Using {
namespace {
constexpr int kMaxTokens = 8;
GlobalUse* tokens[kMaxTokens];
int tokenCount;

void DropNewestToken() {
  if (tokenCount > 0) delete tokens[--tokenCount];
}

void Take(const char* name) {
  if (tokenCount >= kMaxTokens) std::abort();
  tokens[tokenCount++] = new GlobalUse(name);
  std::atexit(DropNewestToken);
}

void NoShutdownWork() {}
void ShutdownFiles() { File::Shutdown(); }
}  // namespace

void StartCore() {
  static bool started = false;
  if (started) return;
  started = true;
  Time::InitTimeBase();

  // The archive library and the installer register their own modules from their own start-up.
  SetHook("Corvanta::File", ShutdownFiles);
  AddDependency("Corvanta::File", "Corvanta::Memory");
  AddDependency("Corvanta::File", "Corvanta::ThreadLocalStorage");
  Take("Corvanta::File");

  SetHook("Corvanta::Log", Log::Shutdown);
  AddDependency("Corvanta::Log", "Corvanta::Time");
  Take("Corvanta::Log");

  SetHook("Corvanta::Memory", NoShutdownWork);
  Take("Corvanta::Memory");

  System::LookupOpenApplication();

  SetHook("Corvanta::Thread", Thread::Shutdown);
  AddDependency("Corvanta::Thread", "Corvanta::Memory");
  AddDependency("Corvanta::ThreadLocalStorage", "Corvanta::Thread");
  Take("Corvanta::Thread");
  Thread::Internal::ModuleStart();

  SetHook("Corvanta::ThreadLocalStorage", ThreadLocalStorage::Shutdown);
  Take("Corvanta::ThreadLocalStorage");

  AddDependency("Corvanta::Using::GlobalUse", "Corvanta::File");
  AddDependency("Corvanta::Using::GlobalUse", "Corvanta::Memory");
  Take("Corvanta::Using::GlobalUse");
}

}  // namespace Corvanta::Using

// Referenced through the linker (--undefined) so that this start-up is linked into every program.
extern "C" {
int corvanta_core_startup = (Corvanta::Using::StartCore(), 1);
}
