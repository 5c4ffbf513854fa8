// The archive library's start-up: registers its module before main runs. The use token is dropped
// at exit, which shuts the module down once nothing else uses it, before the modules it uses.
#include <cstdlib>

#include "Corvanta/Using.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {
namespace {
Using::GlobalUse* token = nullptr;

void DropToken() {
  delete token;
  token = nullptr;
}

void StartVarko() {
  Using::SetHook("Corvanta::Varko", ShutdownRegistry);
  Using::AddDependency("Corvanta::Varko", "Corvanta::Memory");
  Using::AddDependency("Corvanta::Varko", "Corvanta::File");
  Using::AddDependency("Corvanta::Varko", "Corvanta::ThreadLocalStorage");
  Using::AddDependency("Corvanta::Varko", "System_Varko::IOStackManager");
  Using::AddDependency("Corvanta::ThreadLocalStorage", "Corvanta::Memory");
  token = new Using::GlobalUse("Corvanta::Varko");
  std::atexit(DropToken);
}
}  // namespace
}  // namespace Corvanta::Varko

// Referenced through the linker (--undefined) so that this start-up is linked into every program.
extern "C" {
int corvanta_varko_startup = (Corvanta::Varko::StartVarko(), 1);
}
