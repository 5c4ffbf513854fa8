// The module registry: named modules with use counts, shutdown hooks and dependencies, shut down
// in dependency order when their last use is dropped. Fixed static tables, no allocation.
#pragma once
#include <cstdint>

namespace Corvanta::Using {

constexpr int kSlots = 64;
constexpr int kMaxModules = 32;
constexpr int kMaxLinks = 128;
constexpr int kNamePool = 1024;

using Hook = void (*)();

struct Link {
  uint16_t module;
  Link* next;
};

struct Module {
  const char* name;
  uint16_t index;
  int16_t useCount;
  Hook hook;  // null once it has run
  uint16_t dependencyCount;
  Link* dependencies;
};

uint32_t HashName(const char* name);
Module* FindModule(const char* name);
void AddDependency(const char* user, const char* used);
void SetHook(const char* name, Hook hook);
void AddUse(const char* name);
void DropUse(const char* name);  // use count - 1, then ShutdownUnused
void ShutdownUnused();
// The hash slot that holds the module (the order of shutdown between unrelated modules); -1 when unknown.
int SlotOf(const char* name);

class GlobalUse {
 public:
  explicit GlobalUse(const char* name);
  ~GlobalUse();
  GlobalUse(const GlobalUse&) = delete;
  GlobalUse& operator=(const GlobalUse&) = delete;

 private:
  const char* name;
};

// Base of objects that hold a use of the module named after their kind while they live.
class ScopedUse {
 public:
  explicit ScopedUse(const char* name, const char* dependsOn = nullptr);
  virtual ~ScopedUse();
  ScopedUse(const ScopedUse&) = delete;
  ScopedUse& operator=(const ScopedUse&) = delete;

 private:
  const char* name;
};

// The core's start-up: registers the core modules; safe to call more than once.
void StartCore();

}  // namespace Corvanta::Using
