// What the archive library asks of the streaming storage, and the hooks through which it answers.
//
// Streaming is off until the storage installs its hooks (SetStreamingHooks): then no file is a
// streamed file and every byte range counts as local. The storage installs them at start-up,
// before archives are opened, and keeps the hooks and the tracked files they hand out valid until
// it takes them away again. Every function here may be called from any thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/File.h"

namespace Corvanta::Storage {

// What the archive sees of the writable storage file behind a streamed file: a store that says
// which ranges it holds and forgets ranges on request. The streaming storage's partial files
// derive from it.
class RangeStore {
 public:
  virtual ~RangeStore() = default;
  // Whether every byte of the range is present in the storage file.
  virtual bool IsRangeLocal(uint64_t offset, uint64_t length) = 0;
  // Clears the presence of every chunk that overlaps the range (so that its next read is fetched
  // again), saves the presence bits and clears the file's complete flag.
  virtual bool MarkRangeAbsent(uint64_t offset, uint64_t length) = 0;
};

// What the archive sees of the streaming storage's record of one streamed file: its count and its
// store. The storage owns and counts it; its tracked files derive from it.
struct StreamedFile {
  std::atomic<int32_t> refCount{0};
  RangeStore* backingStore = nullptr;  // null: no writable storage file behind the file
};

struct StreamingHooks {
  // The tracked file of a core file handle with one more reference; null when the handle is not
  // of a streamed file.
  StreamedFile* (*acquireTrackedFile)(File::Handle* file);
  // Drops one reference; at zero the storage removes the tracked file and destroys it.
  void (*releaseTrackedFile)(StreamedFile* file);
};

// Installs the storage's hooks; null switches streaming off (the start state). The hooks must stay
// valid while installed. Returns the hooks installed before.
const StreamingHooks* SetStreamingHooks(const StreamingHooks* hooks);
bool StreamingIsOn();

// Null when streaming is off or the handle (null accepted) is not of a streamed file.
StreamedFile* AcquireTrackedFile(File::Handle* file);
// Null is accepted.
void ReleaseTrackedFile(StreamedFile* file);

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

// ---------------------------------------------------------------------------------------------
// Locality of archived files: questions about archived files and their logical ranges turned
// into questions about physical ranges of the files on disk (StreamingIsRangeLocal). An archive
// may keep a 16-byte digest of every raw chunk after each file's stored data, and a delta file is
// only usable with its bases, so whole-file checks follow the chain of bases.

// 1 when the named archived file and every base it depends on are wholly on disk (so for every
// file while streaming is off), 0 when a physical range is not, -1 when the file or a base cannot
// be found, when a base comes round again or the chain grows longer than the archive's files.
int32_t IsArchivedFileLocal(ArchiveHandle archive, const char* name);

// A logical offset or size of an archive's stored data counted in its archive file: 16 bytes more
// for every raw chunk started when the archive keeps an MD5 after each raw chunk. Unchanged for an
// archive without raw chunks or an invalid handle; all ones when the result would not fit.
uint64_t GetRawDataPhysicalOffset(uint64_t logical, ArchiveHandle archive);

// An archived file and where its bytes lie.
struct ArchivedFileExtent {
  ArchiveHandle archive = 0;           // the archive the entry was found in
  File::Handle* coreFile = nullptr;    // that archive's file on disk; null when it has none
  uint64_t base = 0;                   // file offset of archive position 0 in the core file
  FileEntry entry{};
};

// The entry of the name (a zero key: none; lookup flags as SFileGetFileEntry's) and its archive's
// file. False when it is not found.
[[nodiscard]] bool GetArchivedFileExtent(ArchiveHandle archive, const char* name, const uint8_t key[16],
                                         uint32_t flags, ArchivedFileExtent* out);
// 0: the extent is no delta file; 1: it now describes the delta file's base; 2: no base can be
// given (the delta file does not open, its digests are equal, no base of its source digest).
int32_t FindBaseExtent(ArchivedFileExtent* extent, const char* name);
// The extent of an open IO handle cell; all zero for a null cell.
void DescribeOpenFile(ArchiveFileHandle* cell, ArchivedFileExtent* out);

// Whether a logical range of an archived file's data is on disk. The archive library builds one
// for each range it is about to read and reads only when IsLocal answers true.
class LocalityHelper {
 public:
  // The facts of a file the checks ask for.
  class Source {
   public:
    virtual ~Source() = default;
    // The stored bytes that hold a logical range (offsets relative to the stored data).
    virtual bool MapToPhysical(uint64_t* offset, uint64_t* length) = 0;
    virtual const char* GetName() = 0;
    // The archive the entry was found in, else the owner archive, else 0.
    virtual ArchiveHandle GetArchiveHandle() = 0;
    virtual ArchiveFileHandle* GetIOHandle() = 0;
    virtual void GetFileFacts(ArchivedFileExtent* out) = 0;
    // The owner archive's file and the file offset of its archive position 0; null without one.
    virtual File::Handle* GetArchiveCoreHandle(uint64_t* base) = 0;
    // The handle's own file (a disk file) and the file offset of its position 0; null without.
    virtual File::Handle* GetCoreHandle(uint64_t* base) = 0;
    // The owner archive's raw-chunk size; 0 without raw chunks.
    virtual uint32_t GetRawChunkSize() = 0;
  };
  // An open IO handle cell, which must stay open while the source is used.
  class HSFileSource final : public Source {
   public:
    explicit HSFileSource(ArchiveFileHandle* cell, uint32_t spanFlag = 1) : cell_(cell), spanFlag_(spanFlag) {}
    bool MapToPhysical(uint64_t* offset, uint64_t* length) override;
    const char* GetName() override;
    ArchiveHandle GetArchiveHandle() override;
    ArchiveFileHandle* GetIOHandle() override { return cell_; }
    void GetFileFacts(ArchivedFileExtent* out) override { DescribeOpenFile(cell_, out); }
    File::Handle* GetArchiveCoreHandle(uint64_t* base) override;
    File::Handle* GetCoreHandle(uint64_t* base) override;
    uint32_t GetRawChunkSize() override;

   private:
    ArchiveFileHandle* cell_;
    uint32_t spanFlag_;
  };

  // Takes the source (null: every range is local).
  LocalityHelper(std::unique_ptr<Source> source, const FileEntry& entry, uint64_t offset, uint64_t length);
  virtual ~LocalityHelper() = default;
  LocalityHelper(const LocalityHelper&) = delete;
  LocalityHelper& operator=(const LocalityHelper&) = delete;

  virtual bool IsWholeFileLocal() = 0;
  virtual bool IsFullRangeLocal() = 0;
  virtual bool OnPastEnd() = 0;
  virtual bool OnMappingFailed() { return false; }
  virtual bool IsPhysicalRangeLocal() = 0;
  // In this order: a delta file is asked whole; a range over the whole file too; a compressed
  // file's range is mapped to its stored bytes (a failed mapping is not local), another's is cut
  // at the end of the file (at or past it: OnPastEnd); then the physical range and its digests.
  bool IsLocal();

 protected:
  std::unique_ptr<Source> source_;
  FileEntry entry_;
  uint64_t offset_;
  uint64_t length_;
};

class IsLogicalLocalHelper final : public LocalityHelper {
 public:
  using LocalityHelper::LocalityHelper;
  bool IsWholeFileLocal() override;
  bool IsFullRangeLocal() override;
  bool OnPastEnd() override { return true; }
  bool IsPhysicalRangeLocal() override;
};

// The range of an open IO handle cell's data: an IsLogicalLocalHelper over the cell with its
// entry. A null cell is local.
bool IsLogicalRangeLocal(ArchiveFileHandle* cell, uint64_t offset, uint64_t length);

}  // namespace Corvanta::Storage
