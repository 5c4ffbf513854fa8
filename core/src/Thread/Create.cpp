#include <cerrno>

#include "Corvanta/Thread.h"
#include "Thread/ThreadModule.h"
#include "Thread/ThreadRecord.h"

namespace Corvanta::Thread {
namespace {
void* Trampoline(void* opaque) {
  Handle* record = static_cast<Handle*>(opaque);
  // A held record waits until Resume lets it run.
  while (record->state.load(std::memory_order_acquire) == kStateHeld)
    record->state.wait(kStateHeld, std::memory_order_acquire);
  uintptr_t result = record->entry(record->argument);
  Internal::Finish(record, result);
  Release(record);  // the record may be gone from here on
  return reinterpret_cast<void*>(result);
}
}  // namespace

bool Create(Entry entry, uintptr_t argument, Handle** out, const char* name, uint32_t flags, int64_t stackSize) {
  Internal::ModuleStart();
  Handle* record = Internal::NewRecord(entry, argument, name);
  if (out) *out = record;
  if (!record) return false;
  if (!(flags & kCreateHeld)) record->state.store(kStateRunning, std::memory_order_relaxed);
  // Written before the thread exists, so the thread's own Release sees it.
  record->hasNative = true;

  int failed = Internal::CreateAllowed(name) ? 0 : EAGAIN;
  pthread_t native{};
  if (!failed) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize > 0) pthread_attr_setstacksize(&attributes, size_t(stackSize));
    failed = pthread_create(&native, &attributes, Trampoline, record);
    pthread_attr_destroy(&attributes);
  }
  if (failed) {
    Internal::FreeRecord(record);
    if (out) *out = nullptr;
    return false;
  }
  // The creator still holds its reference, so the record is alive here; the thread itself only
  // reads native when it drops the last reference, which needs the creator's Release first.
  record->native = native;
  if (!out) Release(record);  // nobody keeps the creator's reference
  return true;
}

bool Resume(Handle* record) {
  if (!record) return false;
  int32_t held = kStateHeld;
  if (!record->state.compare_exchange_strong(held, kStateRunning, std::memory_order_acq_rel)) return false;
  record->state.notify_all();
  if (record->worker) Internal::WakeWorker(record->worker);
  return true;
}

}  // namespace Corvanta::Thread
