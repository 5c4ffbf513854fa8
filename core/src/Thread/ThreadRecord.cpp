/*
 * Covers a record's life from allocation through its finished state to its release.
 */
#include "Thread/ThreadRecord.h"

#include <cstring>
#include <new>

#include "Corvanta/Memory.h"

namespace Corvanta::Thread::Internal {

Handle* NewRecord(Entry entry, uintptr_t argument, const char* name) {
  if (!name) name = "";
  // Counts the terminator: "abc" adds 4 bytes after the Handle.
  size_t nameSize = std::strlen(name) + 1;
  void* block = Memory::Alloc(sizeof(Handle) + nameSize, 0, __FILE__, __LINE__, "Thread::Handle");
  if (!block) return nullptr;
  Handle* record = new (block) Handle;
  record->entry = entry;
  record->argument = argument;
  std::memcpy(reinterpret_cast<char*>(record + 1), name, nameSize);
  return record;
}

// Ignores the reference count, so nobody else may still use the record.
void FreeRecord(Handle* record) {
  record->~Handle();
  Memory::Free(record, 0, __FILE__, __LINE__, "Thread::Handle");
}

void Finish(Handle* record, uintptr_t result) {
  record->result = result;
  // Stored after the result, so whoever sees the finished state can read it.
  record->state.store(kStateFinished, std::memory_order_release);
  record->state.notify_all();
}

}  // namespace Corvanta::Thread::Internal
