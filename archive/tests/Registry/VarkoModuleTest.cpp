// The archive library's module: registered before main runs, and rebuilt after a shutdown.
#include <Corvanta/Lock.h>
#include <Corvanta/Archive/SFile.h>
#include <Corvanta/Using.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Registry/Registry.h"

namespace U = Corvanta::Using;
namespace Varko = Corvanta::Varko;

namespace {
// Compares module indexes along the user's own links. It does not follow the links of those
// modules, so an indirect dependency gives false.
bool Uses(const char* user, const char* used) {
  const uint16_t index = U::FindModule(used)->index;
  for (const U::Link* link = U::FindModule(user)->dependencies; link; link = link->next)
    if (link->module == index) return true;
  return false;
}

// Getting the registry builds it when a shutdown has removed it, so this call is also the next use
// that the shutdown test needs.
std::string CurrentBasePath() {
  Varko::Registry* registry = Varko::GetRegistry();
  Corvanta::Lock::ScopedNativeLock hold(&registry->basePathMutex);
  return registry->basePath;
}
}  // namespace

TEST(VarkoModule, RegisteredAtStartWithItsDependencies) {
  const U::Module* module = U::FindModule("Corvanta::Varko");
  EXPECT_GE(module->useCount, 1);
  EXPECT_EQ(module->hook, &Varko::ShutdownRegistry);
  for (const char* used :
       {"Corvanta::Memory", "Corvanta::File", "Corvanta::ThreadLocalStorage", "System_Varko::IOStackManager"}) {
    SCOPED_TRACE(used);
    EXPECT_TRUE(Uses("Corvanta::Varko", used));
  }
  EXPECT_TRUE(Uses("Corvanta::ThreadLocalStorage", "Corvanta::Memory"));
}

TEST(VarkoModule, ShutdownLetsTheNextUseBuildTheRegistryAfresh) {
  const std::string start = CurrentBasePath();
  ASSERT_TRUE(SFileSetBasePath("/elsewhere"));
  // Called directly, as the module's hook. The changed path must go with the old registry, and the
  // new one must start from the default again.
  Varko::ShutdownRegistry();
  EXPECT_EQ(CurrentBasePath(), start);
  // One place is enough to tell an empty registry from one with an archive open.
  ArchiveHandle handles[1];
  EXPECT_EQ(Varko::ListOpenArchives(handles, 1), 0u);
}
