// The module registry: fixed static tables, usable before any allocator or module is ready.
// Modules are found by name: the hash picks the first slot, a different name probes on.
#include <pthread.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Corvanta/Using.h"

namespace Corvanta::Using {
namespace {
struct Slot {
  uint32_t hash;
  uint16_t module;
};

// Zero-initialised static storage; the recursive mutex lets hooks register and drop uses.
pthread_mutex_t registryMutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
Slot slots[kSlots];
int usedSlots;
char namePool[kNamePool];
size_t namePoolUsed;
Module modules[kMaxModules];
uint16_t moduleCount;
Link links[kMaxLinks];
int linkCount;

void DefaultHook() {}

[[noreturn]] void Overflow(const char* what, const char* name) {
  std::fprintf(stderr, "Corvanta::Using: the %s is full; cannot register module \"%s\"\n", what, name);
  std::abort();
}

struct Hold {
  Hold() { pthread_mutex_lock(&registryMutex); }
  ~Hold() { pthread_mutex_unlock(&registryMutex); }
};

Module* Create(const char* name, uint32_t hash, int slot) {
  size_t length = std::strlen(name) + 1;
  if (moduleCount >= kMaxModules) Overflow("module table", name);
  if (namePoolUsed + length > sizeof namePool) Overflow("name pool", name);
  char* copy = namePool + namePoolUsed;
  std::memcpy(copy, name, length);
  namePoolUsed += length;
  Module* module = &modules[moduleCount];
  *module = Module{copy, moduleCount, 0, DefaultHook, 0, nullptr};
  slots[slot] = Slot{hash, moduleCount};
  ++moduleCount;
  ++usedSlots;
  return module;
}
}  // namespace

uint32_t HashName(const char* name) {
  uint32_t h = 16777619u;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) h = (h ^ *p) * 16777619u;
  return h ? h : 1;
}

Module* FindModule(const char* name) {
  if (!name) name = "";
  Hold hold;
  uint32_t hash = HashName(name);
  int slot = int(hash % kSlots);
  for (int probes = 0; probes < kSlots; ++probes, slot = (slot + 1) % kSlots) {
    if (slots[slot].hash == 0) return Create(name, hash, slot);
    Module* module = &modules[slots[slot].module];
    if (slots[slot].hash == hash && std::strcmp(module->name, name) == 0) return module;
  }
  Overflow("hash table", name);
}

void AddDependency(const char* user, const char* used) {
  Hold hold;
  Module* u = FindModule(user);
  Module* d = FindModule(used);
  Link** tail = &u->dependencies;
  for (; *tail; tail = &(*tail)->next)
    if ((*tail)->module == d->index) return;
  if (linkCount >= kMaxLinks) Overflow("dependency table", user);
  Link* link = &links[linkCount++];
  *link = Link{d->index, nullptr};
  *tail = link;
  ++u->dependencyCount;
  ++d->useCount;
}

void SetHook(const char* name, Hook hook) {
  Hold hold;
  FindModule(name)->hook = hook ? hook : DefaultHook;
}

void AddUse(const char* name) {
  Hold hold;
  ++FindModule(name)->useCount;
}

void DropUse(const char* name) {
  {
    Hold hold;
    --FindModule(name)->useCount;
  }
  ShutdownUnused();
}

void ShutdownUnused() {
  bool changed = true;
  while (changed) {
    changed = false;
    // Uses are given back only at the end of a pass: modules released in one pass go in the next.
    uint16_t finished[kMaxModules];
    int finishedCount = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
      Hook hook;
      {
        Hold hold;
        if (slots[slot].hash == 0) continue;
        Module* module = &modules[slots[slot].module];
        if (!module->hook || module->useCount > 0) continue;
        hook = module->hook;
        module->hook = nullptr;  // a hook runs at most once
        finished[finishedCount++] = module->index;
      }
      // Called unlocked: a hook may wait for threads that drop uses of their own.
      hook();
      changed = true;
    }
    Hold hold;
    for (int i = 0; i < finishedCount; ++i) {
      Module* module = &modules[finished[i]];
      for (Link* link = module->dependencies; link; link = link->next) --modules[link->module].useCount;
      module->dependencies = nullptr;
      module->dependencyCount = 0;
    }
  }
}

int SlotOf(const char* name) {
  if (!name) name = "";
  Hold hold;
  for (int slot = 0; slot < kSlots; ++slot)
    if (slots[slot].hash != 0 && std::strcmp(modules[slots[slot].module].name, name) == 0) return slot;
  return -1;
}

GlobalUse::GlobalUse(const char* moduleName) : name(moduleName) { AddUse(name); }
GlobalUse::~GlobalUse() { DropUse(name); }

ScopedUse::ScopedUse(const char* moduleName, const char* dependsOn) : name(moduleName) {
  AddUse(name);
  if (dependsOn) AddDependency(name, dependsOn);
}
ScopedUse::~ScopedUse() { DropUse(name); }

}  // namespace Corvanta::Using
