// What the archive library asks of the streaming storage, and the hooks through which it answers.
//
// Streaming is off until the storage installs its hooks (SetStreamingHooks): then no file is a
// streamed file and every byte range counts as local. The storage installs them at start-up,
// before archives are opened, and keeps the hooks and the tracked files they hand out valid until
// it takes them away again. Every function here may be called from any thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/File.h"

namespace Corvanta::Storage {

// The writable storage file behind a streamed file: a partial copy that knows its present chunks.
class PartialFileBase {
 public:
  virtual ~PartialFileBase() = default;
  // Whether every byte of the range is present in the storage file.
  virtual bool IsRangeLocal(uint64_t offset, uint64_t length) = 0;
  // Clears the presence of every chunk that overlaps the range (so that its next read is fetched
  // again), saves the presence bits and clears the file's complete flag.
  virtual bool MarkRangeAbsent(uint64_t offset, uint64_t length) = 0;
};

// The streaming storage's object of one streamed file; the storage owns and counts it.
struct TrackedFile {
  std::atomic<int32_t> refCount{0};
  PartialFileBase* backingStore = nullptr;  // null: no writable storage file behind the file
};

struct StreamingHooks {
  // The tracked file of a core file handle with one more reference; null when the handle is not
  // of a streamed file.
  TrackedFile* (*acquireTrackedFile)(File::Handle* file);
  // Drops one reference; at zero the storage removes the tracked file and destroys it.
  void (*releaseTrackedFile)(TrackedFile* file);
};

// Installs the storage's hooks; null switches streaming off (the start state). The hooks must stay
// valid while installed. Returns the hooks installed before.
const StreamingHooks* SetStreamingHooks(const StreamingHooks* hooks);
bool StreamingIsOn();

// Null when streaming is off or the handle (null accepted) is not of a streamed file.
TrackedFile* AcquireTrackedFile(File::Handle* file);
// Null is accepted.
void ReleaseTrackedFile(TrackedFile* file);

// Whether the core file is a streamed file (it carries a tracked file).
bool IsStreamedFile(File::Handle* file);
// Whether the core file is a streamed file with a writable storage file behind it; without one a
// damaged range of the file cannot be fetched again.
bool HasWritableStorage(File::Handle* file);
// Makes the storage fetch the range again on its next read. False when the file is not streamed
// or has no writable storage, else the storage's answer.
[[nodiscard]] bool MarkRangeAbsent(File::Handle* file, uint64_t offset, uint64_t length);

// Whether a byte range of a file is on local storage. True when streaming is off, the length is 0
// or the file is not streamed; false for a streamed file without a storage file; otherwise the
// storage file's answer. Changes nothing.
bool StreamingIsRangeLocal(File::Handle* file, uint64_t offset, uint64_t length);

// 1 when every stored extent of the named archived file is on local storage (so for every name
// while streaming is off or when the archive's file is not streamed), 0 when one is not, -1 when
// the file cannot be walked (an invalid handle, a null name, a streamed archive's file).
int32_t IsArchivedFileLocal(ArchiveHandle archive, const char* name);

// A logical offset or size of an archive's stored data counted in its archive file: 16 bytes more
// for every raw chunk started when the archive keeps an MD5 after each raw chunk. Unchanged for an
// archive without raw chunks or an invalid handle; all ones when the result would not fit.
uint64_t GetRawDataPhysicalOffset(uint64_t logical, ArchiveHandle archive);

// Locality questions about the data of an open archive IO handle.
class LocalityHelper {
 public:
  // The data of an IO handle cell, which must stay open while the helper is used.
  class HSFileSource {
   public:
    explicit HSFileSource(ArchiveFileHandle* cell) : cell_(cell) {}
    ArchiveFileHandle* Cell() const { return cell_; }

   private:
    ArchiveFileHandle* cell_;
  };

  virtual ~LocalityHelper() = default;
  // Whether the range of the data is on disk.
  virtual bool IsLocal(uint64_t offset, uint64_t length) = 0;
};

// Ranges of a handle's logical data, mapped to the stored bytes that hold them through the
// handle's physical-span request (archive positions, placed in the core file by the base offset of
// the file's handle). Ranges that start at or past the end of the data, ranges that cover all of
// it and the data of a file that is not streamed count as local; a failed span request does not.
class IsLogicalLocalHelper final : public LocalityHelper {
 public:
  explicit IsLogicalLocalHelper(const HSFileSource& source) : source_(source) {}
  bool IsLocal(uint64_t offset, uint64_t length) override;

 private:
  HSFileSource source_;
};

}  // namespace Corvanta::Storage
