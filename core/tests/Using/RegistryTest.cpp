#include <gtest/gtest.h>

#include <string>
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

TEST(ModuleRegistry, CoreModulesAreRegisteredAtStartUp) {
  for (const char* name : {"Corvanta::Memory", "Corvanta::Thread", "Corvanta::ThreadLocalStorage",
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
