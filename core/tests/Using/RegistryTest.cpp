#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Using.h"

namespace U = Corvanta::Using;

namespace {
std::vector<std::string> calls;
void HookA() { calls.push_back("A"); }
void HookB() { calls.push_back("B"); }
void HookC() { calls.push_back("C"); }
}  // namespace

TEST(ModuleRegistry, DependencyOrderAtShutdown) {
  calls.clear();
  // C uses B, B uses A: A may only go after B, B only after C.
  U::SetHook("Test::Order::A", HookA);
  U::SetHook("Test::Order::B", HookB);
  U::SetHook("Test::Order::C", HookC);
  U::AddDependency("Test::Order::B", "Test::Order::A");
  U::AddDependency("Test::Order::B", "Test::Order::A");  // once only
  U::AddDependency("Test::Order::C", "Test::Order::B");
  EXPECT_EQ(U::FindModule("Test::Order::B")->dependencyCount, 1);
  EXPECT_EQ(U::FindModule("Test::Order::A")->useCount, 1);
  {
    U::GlobalUse a1("Test::Order::A");
    U::GlobalUse a2("Test::Order::A");
    U::GlobalUse c("Test::Order::C");
    U::ShutdownUnused();
    EXPECT_TRUE(calls.empty());
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"C", "B", "A"}));
  // Hooks run once: a later use and release changes nothing.
  { U::GlobalUse again("Test::Order::A"); }
  EXPECT_EQ(calls.size(), 3u);
}

TEST(ModuleRegistry, ModuleWithoutHookRunsDefaultOnce) {
  U::Module* m = U::FindModule("Test::NoHook");
  EXPECT_NE(m->hook, nullptr);
  { U::GlobalUse use("Test::NoHook"); }
  EXPECT_EQ(U::FindModule("Test::NoHook")->hook, nullptr);
}

TEST(ModuleRegistry, NamesAreCaseSensitiveAndFoundByName) {
  U::Module* lower = U::FindModule("Test::case");
  U::Module* upper = U::FindModule("Test::CASE");
  EXPECT_NE(lower, upper);
  EXPECT_EQ(U::FindModule("Test::case"), lower);
  EXPECT_STREQ(lower->name, "Test::case");
  EXPECT_EQ(U::HashName(""), 16777619u);
}

// A hash only picks the first slot to look at; the name decides which module a slot holds.
TEST(ModuleRegistry, NamesSharingAHashStayApart) {
  ASSERT_EQ(U::HashName("Probe::149599"), U::HashName("Probe::312382"));
  U::Module* first = U::FindModule("Probe::149599");
  U::Module* second = U::FindModule("Probe::312382");
  EXPECT_NE(first, second);
  EXPECT_STREQ(first->name, "Probe::149599");
  EXPECT_STREQ(second->name, "Probe::312382");
  EXPECT_EQ(U::FindModule("Probe::149599"), first);
  EXPECT_EQ(U::FindModule("Probe::312382"), second);
  EXPECT_NE(U::SlotOf("Probe::149599"), U::SlotOf("Probe::312382"));
}

TEST(ModuleRegistry, CoreModulesAreRegisteredAtStartUp) {
  for (const char* name : {"Corvanta::File", "Corvanta::Log", "Corvanta::Memory", "Corvanta::Thread", "Corvanta::ThreadLocalStorage",
                           "Corvanta::Using::GlobalUse"}) {
    U::Module* m = U::FindModule(name);
    EXPECT_GT(m->useCount, 0) << name;
    EXPECT_NE(m->hook, nullptr) << name;
  }
  // The thread-local destructors run before the thread module goes.
  U::Module* tls = U::FindModule("Corvanta::ThreadLocalStorage");
  ASSERT_NE(tls->dependencies, nullptr);
  EXPECT_EQ(tls->dependencies->module, U::FindModule("Corvanta::Thread")->index);
}

TEST(ModuleRegistryDeathTest, OverflowStopsWithAMessage) {
  EXPECT_DEATH(
      {
        for (int i = 0; i < 64; ++i) U::FindModule(("Test::Overflow::" + std::to_string(i)).c_str());
      },
      "module table is full");
}

namespace {
std::vector<std::string> passCalls;
void HookUser() { passCalls.push_back("user"); }
void HookUsed() { passCalls.push_back("used"); }
void HookOther() { passCalls.push_back("other"); }
}  // namespace

TEST(ModuleRegistry, ReleasedModulesGoInTheNextPass) {
  // Roles by slot order: the user first, the module it uses behind it, an unrelated idle module
  // last. Were uses given back during a pass, the used module would go before the unrelated one.
  std::vector<std::pair<int, std::string>> bySlot;
  for (const char* name : {"Test::Pass::1", "Test::Pass::2", "Test::Pass::3"}) {
    U::FindModule(name);
    bySlot.emplace_back(U::SlotOf(name), name);
  }
  std::sort(bySlot.begin(), bySlot.end());
  ASSERT_GE(bySlot[0].first, 0);
  const char* user = bySlot[0].second.c_str();
  const char* used = bySlot[1].second.c_str();
  const char* other = bySlot[2].second.c_str();
  U::SetHook(user, HookUser);
  U::SetHook(used, HookUsed);
  U::SetHook(other, HookOther);
  U::AddDependency(user, used);
  passCalls.clear();
  U::ShutdownUnused();
  EXPECT_EQ(passCalls, (std::vector<std::string>{"user", "other", "used"}));
  EXPECT_EQ(U::FindModule(used)->useCount, 0);
  EXPECT_EQ(U::FindModule(user)->dependencies, nullptr);
  EXPECT_EQ(U::SlotOf("Test::Pass::never mentioned"), -1);
}

namespace {
void HookThatTakesAndDropsAUse() {
  // A hook may use the registry itself (the lock is not held while it runs).
  U::GlobalUse use("Test::Reentrant::Helper");
  passCalls.push_back("outer");
}
void HookHelper() { passCalls.push_back("helper"); }
}  // namespace

TEST(ModuleRegistry, HooksMayUseTheRegistry) {
  passCalls.clear();
  U::SetHook("Test::Reentrant::Helper", HookHelper);
  U::AddDependency("Test::Reentrant::Outer", "Test::Reentrant::Helper");
  U::SetHook("Test::Reentrant::Outer", HookThatTakesAndDropsAUse);
  { U::GlobalUse use("Test::Reentrant::Outer"); }
  // The helper still had the outer module's use while the hook's own token went, so it runs last.
  EXPECT_EQ(passCalls, (std::vector<std::string>{"outer", "helper"}));
}

namespace {
bool Up(const char* name) { return U::FindModule(name)->hook != nullptr; }

void Snapshot(const char* who) {
  std::fprintf(stderr, "%s[TLS=%d Thread=%d Memory=%d GlobalUse=%d] ", who, Up("Corvanta::ThreadLocalStorage"),
               Up("Corvanta::Thread"), Up("Corvanta::Memory"), Up("Corvanta::Using::GlobalUse"));
}
void RecorderHook() { Snapshot("recorder"); }
void AfterTlsHook() { Snapshot("afterTLS"); }
void AfterThreadHook() { Snapshot("afterThread"); }
void AfterMemoryHook() { Snapshot("afterMemory"); }

U::GlobalUse* recorderToken;
void DropRecorderToken() { delete recorderToken; }
}  // namespace

TEST(ModuleRegistryDeathTest, ExitShutsTheCoreDownInDependencyOrder) {
  // A fresh process, so that the real exit runs with nothing but the core's own start-up behind it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        U::SetHook("Test::Exit::Recorder", RecorderHook);
        U::AddDependency("Test::Exit::Recorder", "Corvanta::Thread");
        recorderToken = new U::GlobalUse("Test::Exit::Recorder");
        std::atexit(DropRecorderToken);
        // Observers: each is released by one core module, so its hook runs right after that one's.
        U::SetHook("Test::Exit::AfterTLS", AfterTlsHook);
        U::AddDependency("Corvanta::ThreadLocalStorage", "Test::Exit::AfterTLS");
        U::SetHook("Test::Exit::AfterThread", AfterThreadHook);
        U::AddDependency("Corvanta::Thread", "Test::Exit::AfterThread");
        U::SetHook("Test::Exit::AfterMemory", AfterMemoryHook);
        U::AddDependency("Corvanta::Memory", "Test::Exit::AfterMemory");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      // An observer goes in the same pass as the other modules its core module releases, so it
      // cannot tell whether those have gone yet: [01].
      "recorder\\[TLS=1 Thread=1 Memory=1 GlobalUse=1\\] "
      "afterTLS\\[TLS=0 Thread=[01] Memory=1 GlobalUse=0\\] "
      "afterThread\\[TLS=0 Thread=0 Memory=[01] GlobalUse=0\\] "
      "afterMemory\\[TLS=0 Thread=0 Memory=0 GlobalUse=0\\]");
}
