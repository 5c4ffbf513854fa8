// The log module's process-wide state. It is never freed: an entry racing Shutdown finds the
// state and its mutex alive and sees that the module has shut down.
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Corvanta/Log.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Log {

enum : int32_t { kNotStarted = 0, kRunning = 1, kShutDown = -1 };

// Types above this are refused rather than growing the table without bound.
constexpr int32_t kMaxType = 1023;
constexpr size_t kMaxPath = 1024;  // bytes, terminator included

// A header: a newly allocated text (Memory::Alloc) that the caller writes and frees.
using HeaderFunction = char* (*)();

struct Descriptor {
  const char* mode = nullptr;  // null: type 0's
  HeaderFunction header = nullptr;
  HeaderFunction subHeader = nullptr;
  uint8_t disabled = 0;
  uint8_t noTimeStamp = 0;
  uint32_t maxOpenMs = 0;  // 0: type 0's
  uint32_t maxIdleMs = 0;
  bool hasDirectory = false;
  std::string directory;
};

struct Slot {
  bool used = false;
  std::string name;  // as the caller gave it
  std::string path;  // as expanded and opened
  FILE* file = nullptr;
  int32_t type = 0;
  uint64_t opened = 0;   // GetElapsedMs
  uint64_t written = 0;
  uint8_t headerWritten = 0;
  uint64_t size = 0;  // bytes in the file as this slot knows them, to keep it within its bound
};

struct State {
  std::atomic<int32_t> state{kNotStarted};
  int64_t startTime = 0;
  Slot slots[kMaxOpenFiles];
  std::vector<Descriptor> types;
  pthread_mutex_t mutex;
  Thread::Handle* flushThread = nullptr;
  uint8_t flushThreadStarted = 0;
  std::atomic<TextCallback> textCallback{nullptr};
};

State& GetState();
void EnsureType(State& state, int32_t type);
// The type's own setting, or type 0's where the type leaves it unset (null or 0).
template <class T>
T SettingOf(const State& state, int32_t type, T Descriptor::*field) {
  T value = state.types[size_t(type)].*field;
  return value ? value : state.types[0].*field;
}

void WriteV(State& state, int32_t type, const char* name, const char* format, va_list args)
    __attribute__((format(printf, 4, 0)));
Slot* OpenSlot(State& state, int32_t type, const char* name);
Slot* FindSlot(State& state, const char* name, uint64_t now);
bool ExpandName(State& state, int32_t type, const char* name, std::string* out);
void CloseSlot(Slot& slot);
// Cuts the slot's file down once it has passed its bound and opens it again.
void BoundSlot(Slot& slot);
void CloseStale(State& state, bool force);
uintptr_t FlushThreadMain(uintptr_t);

char* SystemStartedHeader();
char* DateHeader();

}  // namespace Corvanta::Log
