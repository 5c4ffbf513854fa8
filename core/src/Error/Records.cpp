// The record chain: newest first, at most 16 records, the newest record keeping its address.
#include <atomic>
#include <cstring>
#include <utility>

#include "Corvanta/Error.h"
#include "Corvanta/Memory.h"
#include "Corvanta/String.h"

namespace Corvanta::Error {
namespace {
constexpr int kMaxRecords = 16;
constexpr size_t kMaxFormatted = 4096;
std::atomic<uint8_t> enabled{1};

void FreeRecord(Record* record) {
  Memory::Free(record->formatted);
  Memory::Free(record->text);
  Memory::Free(record);
}
}  // namespace

void SetRecordsEnabled(uint8_t flag) { enabled.store(flag, std::memory_order_relaxed); }
bool RecordsEnabled() { return enabled.load(std::memory_order_relaxed) != 0; }

void FreeRecords(Record* chain) {
  while (chain) {
    Record* next = chain->next;
    FreeRecord(chain);
    chain = next;
  }
}

Record* PushRecord(Record* chain, uint32_t code, const char* text, uint32_t category) {
  if (!RecordsEnabled()) return nullptr;
  if (!text) text = "";
  Record* previous = chain;
  // Wraps instead of overflowing after 2^31 records.
  int32_t index = previous ? int32_t(uint32_t(previous->index) + 1u) : 0;
  const char* history = previous && previous->formatted ? previous->formatted : "";

  size_t size = String::Length(text) + 101 + String::Length(history);
  if (size > kMaxFormatted) size = kMaxFormatted;
  char stackBuffer[2048];
  char* buffer = size <= sizeof stackBuffer ? stackBuffer : static_cast<char*>(Memory::Alloc(size));
  if (!buffer) return nullptr;
  String::Printf(buffer, size, "[%d] err=%d text=%s\n%s", index, int(code), text, history);

  auto* record = static_cast<Record*>(Memory::Alloc(sizeof(Record)));
  char* textCopy = String::Duplicate(text);
  char* formatted = String::Duplicate(buffer);
  if (buffer != stackBuffer) Memory::Free(buffer);
  if (!record || !textCopy || !formatted) {
    Memory::Free(record);
    Memory::Free(textCopy);
    Memory::Free(formatted);
    return nullptr;  // the record is lost; the chain stays as it was
  }
  *record = Record{previous, index, formatted, textCopy, code, category};

  Record* newest = record;
  if (previous) {
    // Keep the newest record at its address: the new data moves into `previous`, the former
    // newest data into the fresh allocation behind it.
    std::swap(*record, *previous);
    previous->next = record;
    newest = previous;
  }

  // Trim to the newest 16.
  int count = 1;
  Record* keep = newest;
  while (keep->next && count < kMaxRecords) {
    keep = keep->next;
    ++count;
  }
  FreeRecords(keep->next);
  keep->next = nullptr;
  return newest;
}

void Report(uint32_t code, const char* text, uint32_t category) {
  Record* chain = GetRecords();
  if (Record* newest = PushRecord(chain, code, text ? text : "", category)) SetRecordChain(newest);
}

bool CollectRecords(const Record* chain, uint32_t category, std::vector<RecordCopy>* list) {
  if (!chain || !list) return false;
  bool appended = false;
  for (; chain; chain = chain->next) {
    if (chain->category != category) continue;
    list->push_back(RecordCopy{chain->index, chain->code, chain->category, chain->text ? chain->text : ""});
    appended = true;
  }
  return appended;
}

}  // namespace Corvanta::Error
