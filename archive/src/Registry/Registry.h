// The process-wide table of open archives: 256 slots, the handles they hand out, and the counted
// references through which any thread uses an archive while another one closes it.
//
// The table takes no lock. A slot's state word holds its reference count in the low half and the
// open sequence number of its occupant in the high half, so that a reference can only ever be
// taken on the archive a handle names (see GetArchivePtr.cpp for the whole protocol).
#pragma once
#include <pthread.h>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Archive/Archive.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Varko {

constexpr uint32_t kSlotCount = 256;
constexpr int32_t kSlotBusy = int32_t(0xDEAD8000);       // count while being set up or torn down
constexpr int32_t kArchiveClosed = int32_t(0x80000000);  // close word once SFileCloseArchive ran
constexpr uint32_t kFirstOpenSequence = 0x80000000;
constexpr uint32_t kMaxHandlePriority = 0xFFFF;
constexpr size_t kBasePathSize = 260;

// The state word of a slot: {open sequence of the occupant, count}.
constexpr uint64_t PackSlotState(uint32_t sequence, int32_t count) {
  return uint64_t(sequence) << 32 | uint32_t(count);
}
constexpr uint32_t SlotStateSequence(uint64_t state) { return uint32_t(state >> 32); }
constexpr int32_t SlotStateCount(uint64_t state) { return int32_t(uint32_t(state)); }

struct ArchiveSlot {
  std::atomic<uint64_t> handle{0};         // 0 when free
  std::atomic<Archive*> archive{nullptr};  // null when free
  std::atomic<uint64_t> state{0};          // count 0 = free, kSlotBusy(+n) = busy, n >= 1 = n references
  std::atomic<int32_t> closeWord{0};       // 0 while open, kArchiveClosed once closed
  std::atomic<uintptr_t> teardownOwner{0};  // the thread tearing the occupant down; 0 otherwise
};

struct Registry {
  ArchiveSlot slots[kSlotCount];
  std::atomic<uint32_t> slotCounter{0};  // rotating start of the slot search
  pthread_mutex_t basePathMutex;         // recursive; guards basePath
  char basePath[kBasePathSize];          // ends with a separator when set from a path
  char applicationBasePath[kBasePathSize];  // the base path at start; the empty path restores it
  uint8_t switches[3];                   // library-wide switches; nothing in the system sets them
  Thread::Group group;                   // made with the registry; nothing gives it work
};

// Built on first use; every caller returns once it is complete.
Registry* GetRegistry();
// The module's shutdown hook: the next use builds the registry afresh. Open archives are neither
// closed nor written.
void ShutdownRegistry();

// The next value of the process-wide open sequence counter (one per archive object made).
uint32_t NextOpenSequence();

// bits 0-7 slot, 8-47 the sequence sign-extended to 40 bits, 48-63 priority; 0 when the priority
// does not fit in 16 bits.
constexpr ArchiveHandle MakeArchiveHandle(uint32_t slot, uint32_t sequence, uint32_t priority) {
  if (priority > kMaxHandlePriority) return 0;
  uint64_t extended = uint64_t(int64_t(int32_t(sequence))) & 0xFFFFFFFFFFull;
  return uint64_t(priority) << 48 | extended << 8 | (slot & 0xFF);
}
constexpr uint32_t HandleSlot(ArchiveHandle handle) { return uint32_t(handle & 0xFF); }
constexpr uint32_t HandleSequence(ArchiveHandle handle) { return uint32_t(handle >> 8); }

// Stores the archive in a free slot, builds its handle from its priority and open sequence (into
// the slot and archive->handle) and gives the slot one reference, the one the open owns. On
// failure the archive is untouched: a priority above 0xFFFF stores 87 as the last error and pushes
// "<caller> - priority ... - <detail>"; no free slot sets the calling thread's last code to 2201
// and pushes "<caller> - Out of Archive Handles - <detail>".
[[nodiscard]] bool ClaimArchiveSlot(Registry* registry, Archive* archive, uint32_t* slot, const char* caller,
                                    const char* detail);

// The archive of a handle, or null (handle 0 silently; otherwise last error 6 and a record). With
// addReference the caller owns one reference and gives it back with ReleaseArchivePtr. Without it
// the archive is only safe to use while something else keeps a reference.
Archive* GetArchivePtr(ArchiveHandle handle, bool addReference);
// As GetArchivePtr with a reference, but a refused handle reports nothing: for walks over the
// slots, which race with closes.
Archive* TryGetArchivePtr(ArchiveHandle handle);
// Gives back one reference; the last one tears the archive down (write-back, a view's release of
// its parent, destruction) and frees the slot. False when the write-back or the parent's release
// failed, or when the caller held no reference.
[[nodiscard]] bool ReleaseArchivePtr(Archive* archive);

// Opens a directory as an archive: no file, the directory's absolute path as its view sub-path.
// No free slot: the calling thread's last code 2201 and "SFileOpenArchive - Out of Archive Handles".
[[nodiscard]] bool OpenDirectoryArchive(const char* path, uint32_t priority, uint32_t flags, ArchiveHandle* out);

// Copies every open handle into the array (at most `capacity`, at most 256), largest first.
size_t ListOpenArchives(ArchiveHandle* handles, size_t capacity);

// Greater than 0 while the calling thread runs an archive teardown.
uint32_t TeardownNesting();

// A counted reference to an archive, optionally with its archive lock held.
class ArchiveRef {
 public:
  ArchiveRef() = default;
  ~ArchiveRef() { (void)Release(); }  // a destructor cannot report; callers wanting the result call Release
  ArchiveRef(const ArchiveRef&) = delete;
  ArchiveRef& operator=(const ArchiveRef&) = delete;

  // Takes a reference and locks the archive; false (holder empty) when the handle is refused.
  [[nodiscard]] bool AcquireLocked(ArchiveHandle handle);
  // Takes a reference only.
  [[nodiscard]] bool Acquire(ArchiveHandle handle);
  // Gives back the current archive, then takes the new one, locked when the holder locks.
  [[nodiscard]] bool Reassign(ArchiveHandle handle);
  // Unlocks when locked and gives the reference back; the result of ReleaseArchivePtr, true when
  // the holder was empty.
  [[nodiscard]] bool Release();

  Archive* get() const { return archive_; }
  Archive* operator->() const { return archive_; }
  explicit operator bool() const { return archive_ != nullptr; }

 private:
  [[nodiscard]] bool Take(ArchiveHandle handle);
  Archive* archive_ = nullptr;
  bool locks_ = false;
};

}  // namespace Corvanta::Varko
