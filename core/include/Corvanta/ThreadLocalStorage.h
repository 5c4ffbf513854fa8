// Thread-local slots that create their value on first use and destroy it at thread exit.
#pragma once
#include <pthread.h>
#include <atomic>
#include <cstdint>

namespace Corvanta::ThreadLocalStorage {

using Creator = void* (*)(uintptr_t argument);
using Destructor = void (*)(void* value);

struct Slot {
  pthread_key_t key{};
  Destructor destructor = nullptr;
  std::atomic<uint8_t> created{0};
};

constexpr int kMaxSlots = 128;

// The calling thread's value; created through creator(argument) when absent. Null only when the
// slot cannot be created.
[[nodiscard]] void* Get(Slot* slot, Creator creator, uintptr_t argument, Destructor destructor);
// Runs the destructors of every slot's value on the calling thread (and clears the values).
void RunDestructors();
void Shutdown();

}  // namespace Corvanta::ThreadLocalStorage
