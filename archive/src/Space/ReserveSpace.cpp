// Reserving room for new files and settling it when they are written.
#include <algorithm>

#include "Archive/Archive.h"
#include "Corvanta/ThreadSafety.h"
#include "Registry/RegistryInternal.h"
#include "Space/Space.h"

namespace Corvanta::Varko {
namespace {

constexpr uint64_t kPositionLimit = 0xFFFFFFFEFFFF;   // 48-bit positions, less 64 KiB
constexpr uint64_t kPositionLimitV0 = 0xFFFEFFFF;     // 32-bit positions, less 64 KiB

uint64_t SaturatingAdd(uint64_t a, uint64_t b) { return a > ~uint64_t(0) - b ? ~uint64_t(0) : a + b; }
uint64_t SaturatingMultiply(uint64_t a, uint64_t b) {
  return b != 0 && a > ~uint64_t(0) / b ? ~uint64_t(0) : a * b;
}

}  // namespace

bool ReserveSpace(Archive* archive, uint64_t size) {
  const uint64_t need = Room(size, archive->header.rawChunkSize);
  uint64_t reserved = archive->reserved.load(std::memory_order_relaxed);
  for (;;) {
    if (!archive->bet) {
      const uint64_t limit = archive->header.formatVersion != 0 ? kPositionLimit : kPositionLimitV0;
      // Every term may come from a damaged or huge archive: the sum saturates rather than
      // wrapping into room that is not there.
      uint64_t used = SaturatingMultiply(58, archive->blockTable.size());
      used = SaturatingAdd(used, SaturatingMultiply(16, archive->hashTable.size()));
      used = SaturatingAdd(used, archive->usedEnd.load(std::memory_order_relaxed));
      used = SaturatingAdd(used, reserved);
      used = SaturatingAdd(used, SaturatingMultiply(262, archive->nameList.size()));
      const uint64_t left = limit > used ? limit - used : 0;
      if (need > left) return false;
    }
    if (need > ~uint64_t(0) - reserved) return false;
    if (archive->reserved.compare_exchange_weak(reserved, reserved + need, std::memory_order_relaxed)) return true;
  }
}

void GiveBackReservation(Archive* archive, uint64_t amount) {
  uint64_t reserved = archive->reserved.load(std::memory_order_relaxed);
  while (!archive->reserved.compare_exchange_weak(reserved, reserved - std::min(reserved, amount),
                                                  std::memory_order_relaxed)) {
  }
}

void RaiseUsedEndToBackupFloor(Archive* archive) {
  Lock::ScopedLock lock(archive->spaceMutex);
  const uint64_t usedEnd = archive->usedEnd.load(std::memory_order_relaxed);
  if (usedEnd != ~uint64_t(0) && usedEnd < archive->backupFloor) archive->usedEnd.store(archive->backupFloor);
}

// The claim holds the space mutex from a file's first raw write to its commit, across calls, once
// per thread: the analysis cannot follow it.
void ClaimSpaceForWriting(Archive* archive) NO_THREAD_SAFETY_ANALYSIS {
  archive->spaceMutex.Lock();
  RaiseUsedEndToBackupFloor(archive);
  const uintptr_t me = Internal::ThreadToken();
  if (archive->spaceWriter != me) {
    archive->spaceWriter = me;
    archive->spaceWriterDepth = 0;
  }
  ++archive->spaceWriterDepth;
}

void CommitSpace(Archive* archive, uint64_t storedSize, uint64_t fileSize) NO_THREAD_SAFETY_ANALYSIS {
  bool claimed = false;
  {
    Lock::ScopedLock lock(archive->spaceMutex);
    const uint32_t chunk = archive->header.rawChunkSize;
    archive->usedEnd.store(SaturatingAdd(archive->usedEnd.load(), Room(storedSize, chunk)));
    // Only what is reserved can be given back: a second commit, or one for a size other than the
    // one reserved, must not wrap the reservation into a huge promise.
    GiveBackReservation(archive, Room(fileSize, chunk));
    if (archive->spaceWriter == Internal::ThreadToken() && archive->spaceWriterDepth > 0) {
      claimed = true;
      if (--archive->spaceWriterDepth == 0) archive->spaceWriter = 0;
    }
  }
  // The claim of the file's first raw write; a thread that never claimed must not release a hold
  // that belongs to another of its writes.
  if (claimed) archive->spaceMutex.Unlock();
}

}  // namespace Corvanta::Varko

