// The streaming storage: partial files (a streamed file's data at its final offsets plus a bitfield
// of the chunks present) with their lock files, the tracked file of every open streamed file with
// its storage sources, the tracker that holds them by path id, and the chunk cache that stages
// downloaded chunks.
//
// Two forms of partial file: PartialFile keeps data, bitfield and a 24-byte "ptv3" footer in one
// file; SplitPartialFile keeps the data file at its plain size and the bitfield behind a
// "PARTIAL1" header in "<name>.meta". Both hold "<name>.lock" with an exclusive flock while open,
// so that no other process writes their bits. All integers on disk are little-endian.
//
// Threads: each partial file has one mutex over its bits, its dirty range and its chunk writes, so
// that the readers of one shared streamed handle and the archive's locality questions and repairs
// may come from any thread; downloads run outside it. Tracked files are counted atomically; the
// tracker's and the chunk cache's tables have mutexes of their own.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/File.h"
#include "Corvanta/FileStack.h"
#include "Corvanta/Archive/StorageHooks.h"

namespace Corvanta::Storage {

// The chunk size of new partial files, tracked files and the slots of the chunk cache.
constexpr uint32_t DefaultChunkSize = 16384;
// Chunk sizes and counts that a stored header may give; others reset the file.
constexpr uint32_t kMinChunkSize = 512;
constexpr uint32_t kMaxChunkSize = 1u << 26;
constexpr uint64_t kMaxChunkCount = 0x7FFFFFFF;
// A lock whose file was not touched for this long (wall clock) may be taken over.
constexpr int64_t kLockStaleSeconds = 50;

// N = ceil(D / K) and B = ceil(N / 8); zero for K 0.
uint64_t ChunkCount(uint64_t dataSize, uint32_t chunkSize);
uint64_t BitfieldBytes(uint64_t chunkCount);

// A range of a streamed file as the fetch plans it (offset, length and its whole chunks).
struct FetchPlan {
  uint64_t start = ~uint64_t(0);
  uint64_t length = 0;
  uint64_t chunkCount = 0;
};

// ---------------------------------------------------------------------------------------------
// Bitfields: bit i (chunk i present) is bit i % 8 of byte i / 8; bits past the last chunk are 0.

class Bitfield {
 public:
  explicit Bitfield(uint64_t chunkCount);
  uint64_t ChunkCount() const { return chunkCount_; }
  uint64_t ByteCount() const { return BitfieldBytes(chunkCount_); }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(words_.data()); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(words_.data()); }
  bool Get(uint64_t chunk) const { return chunk < chunkCount_ && (words_[chunk / 64] >> (chunk % 64)) & 1; }
  void Set(uint64_t chunk);
  void Clear(uint64_t chunk);
  void SetAll();
  bool AllSet() const;
  uint64_t CountSet() const;
  // Clears the bits past the last chunk (after the bytes were read from disk).
  void ClearTail();

 private:
  uint64_t chunkCount_;
  std::vector<uint64_t> words_;  // little-endian words: their bytes are the bytes on disk
};

// Where bitfields come from; a process-wide in-memory one is in use. Open takes over a bitfield
// the caller made (or gives null for none), Create makes one with every bit clear.
class IBitfieldFactory {
 public:
  virtual ~IBitfieldFactory() = default;
  virtual Bitfield* Open(const char* name, uint64_t chunkCount, Bitfield* bitfield) = 0;
  virtual Bitfield* Create(uint64_t chunkCount) = 0;
  virtual void Destroy(Bitfield* bitfield) = 0;
};
class LocalBitfieldFactory final : public IBitfieldFactory {
 public:
  Bitfield* Open(const char* name, uint64_t chunkCount, Bitfield* bitfield) override;
  Bitfield* Create(uint64_t chunkCount) override;
  void Destroy(Bitfield* bitfield) override;
};
IBitfieldFactory* BitfieldFactory();

// ---------------------------------------------------------------------------------------------
// Lock files

struct LockFile {
  File::Handle* handle = nullptr;  // null: not held
  std::string name;
  bool Held() const { return handle != nullptr; }
};

// Creates (or truncates) the lock file and holds it with an exclusive non-blocking flock, on the
// stack beneath the streaming layer. The file held is the one at the path (another process may
// have deleted and recreated it meanwhile). Null on failure, with last error 3 and a record of
// category 2 "CreateLockFile - Fail to create lock: <name>".
File::Handle* CreateLockFile(const char* name);
// False when this process holds the lock; otherwise whether its file was last modified more
// than limitSeconds ago by the wall clock (a missing file counts as stale).
bool IsLockStale(const LockFile& lock, int64_t limitSeconds);
// When held: the file's modification time becomes now.
void TouchLockFile(LockFile& lock);
// When held: deletes the file while still holding it, then lets it go.
void ReleaseLockFile(LockFile& lock);

// ---------------------------------------------------------------------------------------------
// Storage sources

enum SourceCode : uint8_t {
  kSourceHttp = 0,
  kSourcePartialFile = 3,
  kSourceCache = 4,
};

class StorageSource {
 public:
  explicit StorageSource(uint8_t code) : code_(code) {}
  virtual ~StorageSource() = default;
  uint8_t Code() const { return code_; }
  // Reads length bytes at offset; false when they cannot all be given.
  virtual bool Fetch(void* buffer, uint64_t offset, uint64_t length) = 0;
  // Moves the plan's start past chunks present here; true at the first missing one.
  virtual bool SkipPresentPrefix(FetchPlan* plan) = 0;
  // Sets the plan's length to the run of missing chunks from its start; true when not empty.
  virtual bool MeasureMissingRun(FetchPlan* plan) = 0;
  // Widens the plan to whole chunks (capped at the data size).
  virtual void AlignRange(FetchPlan* plan) = 0;

 private:
  uint8_t code_;
};

// The writable store of a streamed file.
class BackingStore : public StorageSource, public RangeStore {
 public:
  using StorageSource::StorageSource;
};

// The byte ranges written into chunks that are not whole yet (Storage/PartialChunkTracker.h).
class PartialChunkTracker;

// What both forms of partial file share: the bitfield, the lock and the byte ranges of chunks
// written in pieces.
class PartialFileBase : public BackingStore {
 public:
  PartialFileBase(uint64_t dataSize, uint32_t fileVersion, const char* name);
  ~PartialFileBase() override;
  PartialFileBase(const PartialFileBase&) = delete;
  PartialFileBase& operator=(const PartialFileBase&) = delete;

  // StorageSource: data that is present; the plan functions over the bitfield.
  bool Fetch(void* buffer, uint64_t offset, uint64_t length) override;
  bool SkipPresentPrefix(FetchPlan* plan) override;
  bool MeasureMissingRun(FetchPlan* plan) override;
  void AlignRange(FetchPlan* plan) override;

  // RangeStore: the archive's questions.
  bool IsRangeLocal(uint64_t offset, uint64_t length) override;
  bool MarkRangeAbsent(uint64_t offset, uint64_t length) override { return MarkRangeMissing(offset, length); }

  uint32_t GetChunkSize() const { return chunkSize_; }
  uint64_t GetDataSize() const { return dataSize_; }
  uint32_t GetFileVersion() const { return fileVersion_; }
  uint64_t GetLocalSize();
  // Whole chunks at a chunk boundary (the last one may be short); the bits are set once the data
  // is written.
  virtual bool WriteChunks(const void* buffer, uint64_t offset, uint64_t count) = 0;
  // Saves the bits (the data is flushed first, so no bit claims a chunk that is not on disk).
  virtual bool FlushBitfield() = 0;
  virtual void Close() = 0;
  // Bytes anywhere inside the data; a chunk counts as present once its bytes are all written.
  bool WriteData(const void* buffer, uint64_t offset, uint64_t count);
  bool MarkRangePresent(uint64_t offset, uint64_t count);
  uint64_t CountLocalBytes(uint64_t offset, uint64_t length);
  // Clears the bits of every chunk the range touches, saves the bitfield at once (so that a crash
  // after a repair never trusts the bad chunk again) and clears the complete flag. True.
  bool MarkRangeMissing(uint64_t offset, uint64_t length);
  bool IsComplete();
  bool LacksLock();
  struct MissingRun {
    uint64_t offset = 0;
    uint64_t length = 0;
    uint64_t chunkCount = 0;
  };
  // The first run of missing chunks in the range; true when it reaches past the range's last
  // chunk or there is none (an empty run), false when it stops at a present chunk.
  bool FindMissingRun(uint64_t offset, uint64_t length, MissingRun* out);
  // The same data file (its name, '\' as '/', without regard to case), size and file version.
  bool Matches(const char* name, uint64_t dataSize, uint32_t fileVersion);
  bool HasFileVersion(uint32_t fileVersion) const { return fileVersion_ == fileVersion; }
  virtual void AddDirtyRange(uint64_t first, uint64_t last) {}

  const std::string& Name() const { return name_; }
  const Bitfield* Bits() const { return bits_; }

 protected:
  // Callers hold mutex_.
  bool ChunkPresent(uint64_t chunk) const { return complete_ || (bits_ && bits_->Get(chunk)); }
  bool ReadData(void* buffer, uint64_t offset, uint64_t length);
  bool WriteDataBytes(const void* buffer, uint64_t offset, uint64_t length);
  void SetChunkPresent(uint64_t chunk);
  void InstallBitfield(Bitfield* bits);

  std::recursive_mutex mutex_;
  uint64_t dataSize_;
  uint32_t chunkSize_ = DefaultChunkSize;
  uint32_t fileVersion_;
  Bitfield* bits_ = nullptr;  // from BitfieldFactory(), destroyed through it
  bool complete_ = false;
  LockFile lock_;
  File::Handle* data_ = nullptr;
  std::string name_;  // '\' as '/'
  std::unique_ptr<PartialChunkTracker> partial_;
};

// The "ptv3" form: data, bitfield and footer in one file.
class PartialFile final : public PartialFileBase {
 public:
  PartialFile(uint64_t dataSize, uint32_t fileVersion, const char* name);
  ~PartialFile() override;

  bool WriteChunks(const void* buffer, uint64_t offset, uint64_t count) override;
  bool FlushBitfield() override;
  void Close() override;
  void AddDirtyRange(uint64_t first, uint64_t last) override;

  // The 24-byte footer at file length - 24: valid with magic "ptv3", version 3, a chunk size within
  // bounds, a chunk count that fits and D' + B' + 24 = the file length; then the bitfield (when
  // wanted) is read whole.
  static bool ReadFooter(File::Handle* handle, Bitfield** bitfield, uint32_t* chunkSize, uint64_t* dataSize,
                         uint32_t* fileVersion);
  bool WriteFooter(bool flush);

 private:
  friend PartialFile* OpenPartialFile(File::Layer*, const char*, uint64_t, uint32_t, File::PreallocateParams*);
  bool Load();
  bool RebuildHeader();
  bool WriteBitfieldBytes(uint64_t first, uint64_t last);
  bool BitsChanged() const;

  File::PreallocateParams preallocation_{};
  int64_t dirtyFirst_ = -1;
  int64_t dirtyLast_ = -1;
  uint64_t lastBitfieldWriteMs_;
  uint8_t loadedMd5_[16] = {};
  bool changedSinceLoad_ = false;  // created or reset: the bits differ from any on disk
  bool open_ = false;
  bool completeAtCreation_ = false;  // a plain copy of the whole file was found and taken over
};

// The split form: the data file at its plain size and "<name>.meta".
class SplitPartialFile final : public PartialFileBase {
 public:
  SplitPartialFile(uint64_t dataSize, uint32_t fileVersion, const char* name);
  ~SplitPartialFile() override;

  bool WriteChunks(const void* buffer, uint64_t offset, uint64_t count) override;
  bool FlushBitfield() override;
  void Close() override;

 private:
  friend SplitPartialFile* OpenSplitPartialFile(File::Layer*, const char*, uint64_t, uint32_t,
                                                File::PreallocateParams*);
  File::Handle* meta_ = nullptr;
};

// Opens (or creates) the partial file of a streamed file on the layers below `layer` (the
// streaming layer's node; null: beneath the streaming layer of the process stack). Up to 11
// attempts, with waits of 0.1 to 15 s between them; a storage error (category 22) or a cancelled
// preallocation ends them early. Null when none succeeds. The caller owns the file (delete it).
PartialFile* OpenPartialFile(File::Layer* layer, const char* name, uint64_t dataSize, uint32_t fileVersion,
                             File::PreallocateParams* preallocation);
SplitPartialFile* OpenSplitPartialFile(File::Layer* layer, const char* name, uint64_t dataSize, uint32_t fileVersion,
                                       File::PreallocateParams* preallocation);

// The "PARTIAL1" header of a meta file: 8 bytes magic, u64 D, u32 file version, u32 K, then B
// bytes of bitfield; the file is cut to 24 + B. Without the lock (and while it is not stale) it
// writes nothing and answers true.
bool WriteSplitPartialHeader(File::Handle* meta, LockFile& lock, uint64_t dataSize, uint32_t chunkSize,
                             uint32_t fileVersion, const Bitfield& bitfield);
// The stored values; the bitfield's bytes when the header is whole. False for a short header or
// another magic.
bool ReadSplitPartialHeader(File::Handle* meta, uint64_t* dataSize, uint32_t* chunkSize, uint32_t* fileVersion,
                            Bitfield* bitfield);

// Reserves the record's size for the handle: the fast way when its open mode allows it
// (kModePreallocateFast), else (or when that fails) the slow way when allowed; else false.
bool Preallocate(File::Handle* handle, File::PreallocateParams* preallocation);

// Byte ranges written into chunks that are not yet whole, while no partial file of the name is
// open: kept by normalised lock-file name. Emptied when the tracker stops.
void ClearPendingChunkBytes();

// ---------------------------------------------------------------------------------------------
// Tracked files and their sources

class StorageTracker;

class CacheSource final : public StorageSource {
 public:
  CacheSource() : StorageSource(kSourceCache) {}
  bool Fetch(void*, uint64_t, uint64_t) override { return false; }
  bool SkipPresentPrefix(FetchPlan*) override { return false; }
  bool MeasureMissingRun(FetchPlan*) override { return false; }
  void AlignRange(FetchPlan*) override {}
};

// Downloads ranges of one streamed file from the manifest's servers.
class HttpSource final : public StorageSource {
 public:
  HttpSource(int32_t pathId, uint64_t fileSize) : StorageSource(kSourceHttp), pathId_(pathId), fileSize_(fileSize) {}
  bool Fetch(void* buffer, uint64_t offset, uint64_t length) override;
  bool SkipPresentPrefix(FetchPlan*) override { return false; }
  bool MeasureMissingRun(FetchPlan*) override { return false; }
  void AlignRange(FetchPlan*) override {}
  int32_t PathId() const { return pathId_; }

 private:
  int32_t pathId_;
  uint64_t fileSize_;
};

// One streamed file: its size and chunk size, its store and sources. Counted; the last release
// removes it from its tracker and destroys it (with its store, which closes).
class TrackedFile final : public StreamedFile {
 public:
  explicit TrackedFile(StorageTracker* tracker) : tracker_(tracker) {}
  ~TrackedFile();
  TrackedFile(const TrackedFile&) = delete;
  TrackedFile& operator=(const TrackedFile&) = delete;

  uint64_t Size() const { return size_.load(std::memory_order_acquire); }
  void SetSize(uint64_t size) { size_.store(size, std::memory_order_release); }
  uint32_t ChunkSize() const { return chunkSize_.load(std::memory_order_acquire); }
  PartialFileBase* Store() const { return static_cast<PartialFileBase*>(backingStore); }
  // Takes ownership; deletes a different previous store. The file takes the store's chunk size.
  void InstallStore(PartialFileBase* store);
  CacheSource* Cache() const { return cache_.get(); }
  HttpSource* Http() const { return http_.get(); }
  StorageTracker* Tracker() const { return tracker_; }
  int32_t PathId() const { return pathId_; }
  void SetPathId(int32_t pathId) { pathId_ = pathId; }

 private:
  friend void CreateCacheSource(TrackedFile*);
  friend void CreateHttpSource(TrackedFile*, int32_t, uint64_t);
  std::atomic<uint64_t> size_{0};
  std::atomic<uint32_t> chunkSize_{DefaultChunkSize};
  std::unique_ptr<CacheSource> cache_;
  std::unique_ptr<HttpSource> http_;
  StorageTracker* tracker_;
  int32_t pathId_ = -1;
};

// The tracked file of a streamed handle with one more reference, or null (a null handle, another
// layer's handle, a record without one).
void AcquireTrackedFile(TrackedFile** out, File::Handle* handle);
// Null is accepted.
void ReleaseTrackedFile(TrackedFile* file);
// Points the reference at the file (null accepted): takes a reference to the new one, releases
// the old one.
void AssignTrackedFile(TrackedFile** reference, TrackedFile* file);
// The tracked file of the path (made on first use) through the process-wide manifest information.
void LookupTrackedFile(TrackedFile** reference, const char* path);
void CreateCacheSource(TrackedFile* file);
void CreateHttpSource(TrackedFile* file, int32_t pathId, uint64_t fileSize);

// The staging memory of downloaded chunks: 128 slots of DefaultChunkSize bytes. A descriptor
// holds the first slot in bits 0-6 and the slot count in bits 7-13; count 0 is no slots.
class ChunkCache {
 public:
  static constexpr int32_t kSlots = 128;
  ChunkCache();
  ~ChunkCache();
  ChunkCache(const ChunkCache&) = delete;
  ChunkCache& operator=(const ChunkCache&) = delete;

  static uint16_t Descriptor(int32_t first, int32_t count) { return uint16_t((first & 0x7F) | ((count & 0x7F) << 7)); }
  static int32_t First(uint16_t descriptor) { return descriptor & 0x7F; }
  static int32_t Count(uint16_t descriptor) { return (descriptor >> 7) & 0x7F; }

  // n slots in a row, or none.
  uint16_t AllocateExact(int32_t n);
  // The longest free run up to n slots (possibly shorter, possibly none).
  uint16_t AllocateBest(int32_t n);
  void Release(uint16_t descriptor);
  uint8_t* Slot(int32_t slot) { return buffer_.get() + size_t(slot) * DefaultChunkSize; }

  struct Statistics {
    int32_t highestEnd = 0;
    int32_t longestRun = 0;
    int32_t totalHandedOut = 0;
    int32_t inUse = 0;
    int32_t peakInUse = 0;
  };
  Statistics Stats();
  // Marks slots used as a test needs them (the use byte of each, 0 free).
  void SetUseForTest(int32_t slot, uint8_t use);

 private:
  uint16_t FindFreeRun(int32_t wanted, int32_t start);  // callers hold mutex_
  void Mark(uint16_t descriptor);                       // callers hold mutex_
  std::recursive_mutex mutex_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint8_t use_[kSlots] = {};
  Statistics stats_;
};

// The tracked files by path id (not owning them) and the chunk cache. No worker thread: nothing
// in this system would start or feed one.
class StorageTracker {
 public:
  StorageTracker() = default;
  virtual ~StorageTracker();
  StorageTracker(const StorageTracker&) = delete;
  StorageTracker& operator=(const StorageTracker&) = delete;

  // The entry of the id, or a new tracked file entered under it, with one reference for the caller.
  // Never one whose count has reached 0 while its last holder destroys it.
  TrackedFile* GetTrackedFile(int32_t pathId);
  // The last reference of a tracked file is gone: out of the table.
  void RemoveTrackedFile(TrackedFile* file);
  size_t TrackedCount();
  // Empties the pending chunk bytes. Run by the destructor.
  void Stop();
  ChunkCache& Cache() { return cache_; }

 private:
  std::recursive_mutex mutex_;
  std::map<int32_t, TrackedFile*> files_;  // guarded by mutex_
  ChunkCache cache_;
};

// The remote pieces of a streamed read: whole chunks at a chunk boundary, straight into the
// caller's buffer; and a piece inside one chunk, fetched as its whole chunk. Both store what they
// fetched in the backing store.
bool FetchRemoteAligned(TrackedFile* file, void* buffer, uint64_t offset, uint64_t length);
bool FetchRemoteUnaligned(TrackedFile* file, void* buffer, uint64_t offset, uint64_t length);

// The next piece of a read and where its bytes come from.
enum ChunkState : uint32_t {
  kChunkNone = 0,
  kChunkLocal = 1,
  kChunkRemoteAligned = 2,
  kChunkRemoteUnaligned = 3,
};
struct ChunkRange {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint32_t chunkSize = DefaultChunkSize;
  ChunkState state = kChunkNone;
};
// Plans from position: the present prefix skipped, the missing run measured and aligned. False
// without a backing store (the plan as it was); otherwise whether the plan reaches the end of the
// wanted bytes.
bool PlanFetch(TrackedFile* file, uint64_t position, uint64_t wanted, FetchPlan* plan);
// The next piece from position by the plan.
void ClassifyChunkRange(ChunkRange* out, uint64_t position, uint64_t wanted, const FetchPlan& plan);

}  // namespace Corvanta::Storage
