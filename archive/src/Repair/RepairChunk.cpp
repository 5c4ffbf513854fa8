// The repair log, and the refetch of damaged ranges of an archive file that the archive open asks for.
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "Archive/Errors.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/Archive/Test/RepairTesting.h"
#include "Corvanta/Log.h"
#include "IO/IOHandle.h"
#include "Repair/Repair.h"

namespace Corvanta::Varko {
namespace {

// Asks the storage to fetch damaged ranges again by marking them absent, and logs each step. A
// repair request passes the writable-storage check first when it comes through
// RepairWritableChunk, then reaches the marking in RepairChunk. Every log line goes to the tap, if
// one is set, before it goes to the log.
constexpr char kRepairLog[] = "Logs/repair-on-demand.log";
std::atomic<Testing::RepairLogTap> repairLogTap{nullptr};

File::Handle* CoreFileOf(ArchiveFileHandle* cell) { return cell && cell->io ? cell->io->coreFile : nullptr; }

}  // namespace

void LogRepairOnDemand(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (Testing::RepairLogTap tap = repairLogTap.load(std::memory_order_acquire)) {
    // Formatting uses up an argument list, so the tap's text is made from a copy and args stays
    // unread for the log.
    va_list copy;
    va_copy(copy, args);
    // The tap sees at most 1023 characters of an entry; the log formats the entry itself and is
    // not bound by this buffer.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    tap(text);
  }
  Log::VPrintf(0, kRepairLog, format, args);
  va_end(args);
}

void Testing::SetRepairLogTap(RepairLogTap tap) { repairLogTap.store(tap, std::memory_order_release); }

bool HasWritableStreamingStorage(ArchiveFileHandle* cell) { return Storage::HasWritableStorage(CoreFileOf(cell)); }

bool RepairChunk(ArchiveFileHandle* cell, uint64_t offset, uint32_t length) {
  const char* name = SFileGetFileName(cell);
  const long long at = static_cast<long long>(offset);
  const int count = static_cast<int>(length);
  LogRepairOnDemand("Detected bad section: file = %s, offset = %lld, length = %d\n", name, at, count);
  if (Storage::MarkRangeAbsent(CoreFileOf(cell), offset, length)) {
    LogRepairOnDemand("Repaired bad section: file = %s, offset = %lld, length = %d\n", name, at, count);
    return true;
  }
  LogRepairOnDemand("Failed to repair bad section: file = %s, offset = %lld, length = %d\n", name, at, count);
  Record(Error::kArchiveFileInvalid, "%s - Failed to repair bad section: file = %s, offset = %lld, length = %d",
         "RepairChunk", name, at, count);
  return false;
}

bool RepairWritableChunk(ArchiveFileHandle* cell, uint64_t offset, uint32_t length) {
  // Refused before anything is marked: this path leaves only a log line, while a failure in
  // RepairChunk also records an error.
  if (!HasWritableStreamingStorage(cell)) {
    LogRepairOnDemand("Could not repair because the storage file (\"%s\") is readonly.\n", SFileGetFileName(cell));
    return false;
  }
  return RepairChunk(cell, offset, length);
}

}  // namespace Corvanta::Varko
