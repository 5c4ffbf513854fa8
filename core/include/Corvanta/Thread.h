// Thread records, the processor count, pools of reusable workers and service-thread groups.
#pragma once
#include <pthread.h>
#include <cstdint>
#include <vector>

#include "Corvanta/Lock.h"

namespace Corvanta::Thread {

// A thread body: takes a pointer-sized argument, returns a pointer-sized result.
using Entry = uintptr_t (*)(uintptr_t argument);

constexpr uint32_t kCreateHeld = 1;

class Pool;
struct Handle;  // reference-counted thread record

[[nodiscard]] bool Create(Entry entry, uintptr_t argument, Handle** out, const char* name, uint32_t flags, int64_t stackSize);
// True when the thread (or pool task) has finished.
bool Join(Handle* record);
// Drops one reference; always true.
bool Release(Handle* record);
bool IsRunning(Handle* record);
// Lets a record created held (kCreateHeld) run; false when it was not held.
[[nodiscard]] bool Resume(Handle* record);
uintptr_t GetResult(Handle* record);
const char* GetName(Handle* record);
// Physical processor count, cached.
uint32_t CpuCount();
// Shutdown hook of the thread module: destroys the default pool.
void Shutdown();
// Milliseconds; 0 yields the processor. Always true.
bool SleepMs(uint32_t ms);

class Pool {
 public:
  struct Worker;
  [[nodiscard]] static bool Create(Pool** out, uint32_t initialWorkers, uint32_t maximumWorkers);
  // Null pool: the default pool. True when a worker has taken the task.
  [[nodiscard]] static bool Run(Pool* pool, Entry entry, uintptr_t argument, Handle** out, uint32_t flags, int64_t stackSize);
  [[nodiscard]] static bool RunDetached(Pool* pool, Entry entry, uintptr_t argument, uint32_t flags, int64_t stackSize);
  static bool Destroy(Pool* pool);

 private:
  Pool() = default;
  static Worker* GetWorker(Pool* pool, int64_t stackSize);
  static Worker* StartWorker(Pool* pool, int64_t stackSize);
  static void StopWorker(Worker* worker);
  static uintptr_t WorkerMain(uintptr_t worker);

  // Set when destruction begins; from then on no worker is handed out. Kept apart from the
  // initial count so that a pool created with no initial workers still works.
  bool destroying = false;
  uint32_t initialWorkers = 0;
  uint32_t maximumWorkers = 0;
  pthread_mutex_t mutex;
  std::vector<Worker*> idle;
  std::vector<Worker*> all;
};

class Group {
 public:
  struct Member;
  static uint32_t Init(Group* group);
  static void Destroy(Group* group);
  // Starts a service thread whose entry receives the member; it runs while MemberRunning holds
  // and sleeps in MemberWait. Destroy clears the run flag, wakes and joins it.
  [[nodiscard]] static bool AddMember(Group* group, Entry entry, const char* name);
  static bool MemberRunning(uintptr_t member);
  // True when woken within ms milliseconds.
  static bool MemberWait(uintptr_t member, uint32_t ms);
  static void MemberWake(uintptr_t member);

 private:
  pthread_mutex_t mutex;
  std::vector<Member*> members;
  uint32_t processorCount = 0;
};

}  // namespace Corvanta::Thread
