// The split partial file: the data file at its plain size and "<name>.meta" holding the
// "PARTIAL1" header and the bitfield, rewritten after every chunk write.
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Error.h"
#include "Storage/StorageInternal.h"

namespace Corvanta::Storage {
namespace {
// Keeps a data file and the record of its present chunks in step across runs. OpenSplitPartialFile
// opens both files, retrying with growing waits, and takes over the stored bits only when the
// header fits; otherwise it starts from a new bitfield. From then on WriteChunks stores bytes,
// marks their chunks and calls FlushBitfield, which flushes the data before
// WriteSplitPartialHeader rewrites header and bits. mutex_ guards these steps, and lock_ decides
// whether this process may write the bits to disk.
constexpr uint32_t kHeaderSize = 24;
constexpr char kMagic[8] = {'P', 'A', 'R', 'T', 'I', 'A', 'L', '1'};
}  // namespace

// True also covers the case where nothing was written because the lock is not ours, so it does not
// prove that the bits reached the disk. A stale lock is claimed first.
bool WriteSplitPartialHeader(File::Handle* meta, LockFile& lock, uint64_t dataSize, uint32_t chunkSize,
                             uint32_t fileVersion, const Bitfield& bitfield) {
  if (!lock.Held() && IsLockStale(lock, kLockStaleSeconds)) lock.handle = CreateLockFile(lock.name.c_str());
  if (!lock.Held()) return true;  // another process owns the bits on disk
  uint8_t header[kHeaderSize];
  std::memcpy(header, kMagic, 8);
  ByteOrder::StoreLe64(header + 8, dataSize);
  ByteOrder::StoreLe32(header + 16, fileVersion);
  ByteOrder::StoreLe32(header + 20, chunkSize);
  const uint64_t bytes = bitfield.ByteCount();
  bool ok = Internal::WriteAll(meta, header, 0, kHeaderSize);
  ok = ok && Internal::WriteAll(meta, bitfield.Bytes(), kHeaderSize, bytes);
  // Cuts off what a longer earlier file left behind, since the open accepts only the exact length:
  // a 5-byte bitfield must give 24 + 5 = 29 bytes.
  ok = ok && File::SetEndOfFile(meta, int64_t(kHeaderSize + bytes), 0);
  TouchLockFile(lock);
  return ok;
}

// The bitfield must already have its final size: its ByteCount, not the header, decides how much
// is read. On false the outputs and the bits may already be overwritten.
bool ReadSplitPartialHeader(File::Handle* meta, uint64_t* dataSize, uint32_t* chunkSize, uint32_t* fileVersion,
                            Bitfield* bitfield) {
  uint8_t header[kHeaderSize];
  if (!Internal::ReadAll(meta, header, 0, kHeaderSize) || std::memcmp(header, kMagic, 8) != 0) return false;
  *dataSize = ByteOrder::LoadLe64(header + 8);
  *fileVersion = ByteOrder::LoadLe32(header + 16);
  *chunkSize = ByteOrder::LoadLe32(header + 20);
  if (!bitfield) return true;
  if (!Internal::ReadAll(meta, bitfield->Bytes(), kHeaderSize, bitfield->ByteCount())) return false;
  bitfield->ClearTail();
  return true;
}

SplitPartialFile::SplitPartialFile(uint64_t dataSize, uint32_t fileVersion, const char* name)
    : PartialFileBase(dataSize, fileVersion, name) {}

SplitPartialFile::~SplitPartialFile() { Close(); }

// Takes whole chunks only, except that the last one may end with the data. With chunks of 100 and
// a size of 250, offset 100 and count 150 pass and mark chunks 1 and 2 (249 / 100), while count
// 120 is refused because it ends at 220.
bool SplitPartialFile::WriteChunks(const void* buffer, uint64_t offset, uint64_t count) {
  const uint64_t k = chunkSize_;
  // The offset is checked before the subtraction, which therefore cannot wrap below zero.
  if (!buffer || count == 0 || offset % k != 0 || offset > dataSize_ || count > dataSize_ - offset) return false;
  if (count % k != 0 && offset + count != dataSize_) return false;
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  // The bits follow the bytes: a failed write leaves its chunks unmarked.
  if (!WriteDataBytes(buffer, offset, count)) return false;
  for (uint64_t chunk = offset / k; chunk <= (offset + count - 1) / k; ++chunk) SetChunkPresent(chunk);
  (void)FlushBitfield();  // failed: the bits in memory are saved with the next chunk
  return true;
}

bool SplitPartialFile::FlushBitfield() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (!data_ || !meta_ || !bits_) return false;
  // Set before any I/O, so it matches the bits in memory even when the flush below fails.
  complete_ = bits_->AllSet();
  if (!File::Flush(data_)) return false;
  return WriteSplitPartialHeader(meta_, lock_, dataSize_, chunkSize_, fileVersion_, *bits_);
}

// The bits can be saved only while both handles, the bitfield and the lock are still there, so
// these go afterwards, the lock last. The cleared pointers keep a second call, such as the
// destructor's, from closing anything twice.
void SplitPartialFile::Close() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (data_) {
    (void)FlushBitfield();  // unsaved bits only cost downloads again
    if (meta_) (void)File::Close(meta_);
    (void)File::Close(data_);  // flushed above
  }
  meta_ = data_ = nullptr;
  if (bits_) BitfieldFactory()->Destroy(bits_);
  bits_ = nullptr;
  ReleaseLockFile(lock_);
}

SplitPartialFile* OpenSplitPartialFile(File::Layer* layer, const char* name, uint64_t dataSize, uint32_t fileVersion,
                                       File::PreallocateParams* preallocation) {
  if (!name) return nullptr;
  LockFile lock;
  lock.name = std::string(name) + ".lock";
  lock.handle = CreateLockFile(lock.name.c_str());
  const std::string metaName = std::string(name) + ".meta";
  const uint64_t chunks = ChunkCount(dataSize, DefaultChunkSize), bytes = BitfieldBytes(chunks);

  // The lock is taken once, before the loop, and kept through all attempts; only the file handles
  // are opened anew.
  for (int32_t attempt = 1; attempt <= Internal::kOpenAttempts; ++attempt) {
    if (preallocation && preallocation->status == File::kPreallocateCancelled) break;
    File::Handle* data = nullptr;
    File::Handle* meta = nullptr;
    bool metaAbsent = false;
    uint64_t length = 0;
    bool ok = Internal::OpenBeneath(layer, name, Internal::kDataFileMode, &data) && Internal::FileLength(data, &length);
    if (ok && length != dataSize) {
      // A copy with the size needed here; the caller's own record supplies the rest, and a missing
      // or zero block size becomes 1000000.
      File::PreallocateParams record{dataSize,
                                     preallocation ? preallocation->status : 1,
                                     preallocation ? preallocation->progress : nullptr,
                                     preallocation ? preallocation->context : nullptr,
                                     preallocation && preallocation->blockSize ? preallocation->blockSize : 1000000};
      (void)Preallocate(data, &record);  // the end is set below whatever the reservation did
      ok = File::SetEndOfFile(data, int64_t(dataSize), 0);
      // Also set when a meta file exists, because its bits describe data of another length.
      metaAbsent = true;
    } else if (ok) {
      // Asked before the open below, which creates a missing meta file and would hide the
      // difference.
      metaAbsent = Internal::FileTypeBeneath(metaName.c_str()) == File::kTypeNone;
    }
    ok = ok && Internal::OpenBeneath(layer, metaName.c_str(), Internal::kMetaFileMode, &meta);
    uint64_t metaLength = 0;
    ok = ok && Internal::FileLength(meta, &metaLength);

    if (ok) {
      // From here the new object holds the handles and the lock, and deleting it would close and
      // release them.
      auto* file = new SplitPartialFile(dataSize, fileVersion, name);
      file->data_ = data;
      file->meta_ = meta;
      file->lock_ = lock;
      IBitfieldFactory* factory = BitfieldFactory();
      Bitfield* bits = factory->Open(metaName.c_str(), chunks, factory->Create(chunks));
      file->InstallBitfield(bits ? bits : factory->Create(chunks));
      // Only a header of this very file is trusted: its magic, size, version and chunk size as
      // expected and the meta file exactly as long as they make it.
      uint64_t storedSize = 0;
      uint32_t storedChunk = 0, storedVersion = 0;
      const bool trusted = !metaAbsent && metaLength == 24 + bytes &&
                           ReadSplitPartialHeader(meta, &storedSize, &storedChunk, &storedVersion, file->bits_) &&
                           storedSize == dataSize && storedVersion == fileVersion && storedChunk == DefaultChunkSize;
      if (!trusted) {
        // The read may have filled the installed bitfield with bits that do not belong to this
        // file, so an empty one replaces it.
        file->InstallBitfield(factory->Create(chunks));
        if (!WriteSplitPartialHeader(meta, file->lock_, dataSize, DefaultChunkSize, fileVersion, *file->bits_)) {
          // Lock and handles are taken back before the delete, so that Close neither flushes nor
          // releases them and the next attempt still has the lock.
          lock = file->lock_;
          file->lock_ = LockFile{};
          file->meta_ = file->data_ = nullptr;
          delete file;
          (void)File::Close(meta);  // fresh and unusable
          (void)File::Close(data);
          data = meta = nullptr;
          ok = false;
        }
      }
      if (ok) {
        file->complete_ = file->bits_->AllSet();
        return file;
      }
    } else {
      if (meta) (void)File::Close(meta);
      if (data) (void)File::Close(data);  // nothing of value was written
    }
    if (attempt < Internal::kOpenAttempts) Internal::SleepBetweenAttempts(Internal::OpenWaitMs(attempt));
  }
  ReleaseLockFile(lock);
  return nullptr;
}

}  // namespace Corvanta::Storage
