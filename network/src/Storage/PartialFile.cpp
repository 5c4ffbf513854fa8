// The "ptv3" partial file: the data, then B bytes of bitfield, then a 24-byte footer
// {"ptv3", u32 3, u32 file version, u64 D, u32 K}, all in one file.
#include <cerrno>
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/Error.h"
#include "Corvanta/Time.h"
#include "Storage/StorageInternal.h"

namespace Corvanta::Storage {
namespace {
constexpr uint32_t kFooterSize = 24;
constexpr char kMagic[4] = {'p', 't', 'v', '3'};
constexpr uint32_t kFormatVersion = 3;
// Bitfield writes while chunks are written: at most one in about 28 to 32 s.
constexpr uint64_t kFlushIntervalMs = 28000;

void Md5Of(const Bitfield* bits, uint8_t out[16]) {
  if (bits) Crypto::Md5Digest(out, bits->Bytes(), size_t(bits->ByteCount()));
  else std::memset(out, 0, 16);
}

bool DiskWasFull() {
  const uint32_t last = Error::GetLastError();
  return last == Error::kDiskFull || last == Error::kSystemErrorBase + ENOSPC;
}
}  // namespace

PartialFile::PartialFile(uint64_t dataSize, uint32_t fileVersion, const char* name)
    : PartialFileBase(dataSize, fileVersion, name), lastBitfieldWriteMs_(Time::GetElapsedMs()) {}

PartialFile::~PartialFile() {
  Close();
  ReleaseLockFile(lock_);
}

bool PartialFile::ReadFooter(File::Handle* handle, Bitfield** bitfield, uint32_t* chunkSize, uint64_t* dataSize,
                             uint32_t* fileVersion) {
  uint64_t length = 0;
  uint8_t footer[kFooterSize];
  if (!Internal::FileLength(handle, &length) || length < kFooterSize ||
      !Internal::ReadAll(handle, footer, length - kFooterSize, kFooterSize))
    return false;
  const uint32_t k = ByteOrder::LoadLe32(footer + 20);
  const uint64_t d = ByteOrder::LoadLe64(footer + 12);
  if (std::memcmp(footer, kMagic, 4) != 0 || ByteOrder::LoadLe32(footer + 4) != kFormatVersion ||
      k < kMinChunkSize || k > kMaxChunkSize)
    return false;
  const uint64_t chunks = ChunkCount(d, k), bytes = BitfieldBytes(chunks);
  // The bitfield must fit the file exactly: the data, the bits and the footer.
  if (chunks > kMaxChunkCount || d > length || length - kFooterSize - d != bytes) return false;
  *chunkSize = k;
  *dataSize = d;
  *fileVersion = ByteOrder::LoadLe32(footer + 8);
  if (!bitfield) return true;
  IBitfieldFactory* factory = BitfieldFactory();
  Bitfield* bits = factory->Create(chunks);
  if (!bits || !Internal::ReadAll(handle, bits->Bytes(), d, bytes)) {
    if (bits) factory->Destroy(bits);
    return false;
  }
  bits->ClearTail();
  *bitfield = factory->Open(nullptr, chunks, bits);
  return *bitfield != nullptr;
}

bool PartialFile::WriteFooter(bool flush) {
  uint8_t footer[kFooterSize];
  std::memcpy(footer, kMagic, 4);
  ByteOrder::StoreLe32(footer + 4, kFormatVersion);
  ByteOrder::StoreLe32(footer + 8, fileVersion_);
  ByteOrder::StoreLe64(footer + 12, dataSize_);
  ByteOrder::StoreLe32(footer + 20, chunkSize_);
  if (!Internal::WriteAll(data_, footer, dataSize_ + bits_->ByteCount(), kFooterSize)) return false;
  return !flush || File::Flush(data_);
}

bool PartialFile::Load() {
  uint64_t length = 0;
  if (open_ || !Internal::FileLength(data_, &length)) return false;
  IBitfieldFactory* factory = BitfieldFactory();
  if (length == dataSize_) {
    // A plain copy of the whole file: every chunk is there.
    chunkSize_ = DefaultChunkSize;
    InstallBitfield(factory->Create(ChunkCount(dataSize_, chunkSize_)));
    bits_->SetAll();
    complete_ = completeAtCreation_ = changedSinceLoad_ = true;
    return RebuildHeader();
  }
  Bitfield* stored = nullptr;
  uint32_t k = 0, version = 0;
  uint64_t d = 0;
  if (ReadFooter(data_, &stored, &k, &d, &version)) {
    // A stored -5 matches an expected 5.
    const int64_t have = int32_t(version), want = int32_t(fileVersion_);
    if (d == dataSize_ && (have < 0 ? -have : have) == (want < 0 ? -want : want)) {
      chunkSize_ = k;
      InstallBitfield(stored);
      Md5Of(bits_, loadedMd5_);
      complete_ = bits_->AllSet();
      return true;
    }
    factory->Destroy(stored);
  }
  // Missing, invalid or of another version: start afresh with every chunk missing.
  chunkSize_ = DefaultChunkSize;
  InstallBitfield(factory->Create(ChunkCount(dataSize_, chunkSize_)));
  complete_ = false;
  changedSinceLoad_ = true;
  if (!Internal::FileLength(data_, &length) || !lock_.Held()) return false;
  preallocation_.size = dataSize_ + bits_->ByteCount() + kFooterSize;
  if (!Preallocate(data_, &preallocation_)) return false;
  return RebuildHeader();
}

bool PartialFile::RebuildHeader() {
  if (!lock_.Held()) return false;
  const uint64_t end = dataSize_ + bits_->ByteCount() + kFooterSize;
  uint64_t length = 0;
  bool ok = Internal::FileLength(data_, &length);
  if (ok && length != end) ok = File::SetEndOfFile(data_, int64_t(end), 0);
  const uint64_t chunks = bits_->ChunkCount();
  ok = ok && (chunks == 0 || WriteBitfieldBytes(0, chunks - 1)) && WriteFooter(false) && File::Flush(data_);
  if (ok) return true;
  const bool full = DiskWasFull();
  (void)File::Flush(data_);  // what could be written may still reach the disk; the open fails anyway
  if (full) Error::Report(Error::kDiskFull, "Failed to create data archive - Insufficient disk space", Error::kCategoryPartialFile);
  Error::Report(0, "Storage::PartialFile::RebuildHeader - Failed to write to disk", Error::kCategoryPartialFile);
  return false;
}

bool PartialFile::WriteBitfieldBytes(uint64_t first, uint64_t last) {
  if (!lock_.Held() && IsLockStale(lock_, kLockStaleSeconds)) lock_.handle = CreateLockFile(lock_.name.c_str());
  // Without the lock another process owns the bits on disk.
  if (!lock_.Held()) return true;
  const uint64_t from = first / 8, to = last / 8;
  const bool written = Internal::WriteAll(data_, bits_->Bytes() + from, dataSize_ + from, to - from + 1);
  TouchLockFile(lock_);
  return written;
}

void PartialFile::AddDirtyRange(uint64_t first, uint64_t last) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (dirtyFirst_ < 0 || int64_t(first) < dirtyFirst_) dirtyFirst_ = int64_t(first);
  if (dirtyLast_ < 0 || int64_t(last) > dirtyLast_) dirtyLast_ = int64_t(last);
}

bool PartialFile::WriteChunks(const void* buffer, uint64_t offset, uint64_t count) {
  const uint64_t k = chunkSize_;
  if (!buffer || count == 0 || offset % k != 0 || offset > dataSize_ || count > dataSize_ - offset) return false;
  if (count % k != 0 && offset + count != dataSize_) return false;  // only the last chunk is short
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (!WriteDataBytes(buffer, offset, count)) return false;
  const uint64_t first = offset / k, last = (offset + count - 1) / k;
  for (uint64_t chunk = first; chunk <= last; ++chunk) SetChunkPresent(chunk);
  AddDirtyRange(first, last);
  if (Time::GetElapsedMs() - lastBitfieldWriteMs_ >= kFlushIntervalMs + offset % 4096)
    (void)FlushBitfield();  // failed: the range stays dirty for the next flush
  return true;
}

bool PartialFile::FlushBitfield() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (dirtyFirst_ < 0 || !bits_) return true;
  // The data first: a bit on disk must never claim a chunk whose bytes are not there.
  if (!File::Flush(data_)) return false;
  if (!WriteBitfieldBytes(uint64_t(dirtyFirst_), uint64_t(dirtyLast_))) return false;
  dirtyFirst_ = dirtyLast_ = -1;
  lastBitfieldWriteMs_ = Time::GetElapsedMs();
  return true;
}

bool PartialFile::BitsChanged() const {
  uint8_t now[16];
  Md5Of(bits_, now);
  return changedSinceLoad_ || std::memcmp(now, loadedMd5_, 16) != 0;
}

void PartialFile::Close() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (!open_) return;
  if (bits_ && BitsChanged() && bits_->ChunkCount() > 0) {
    AddDirtyRange(0, bits_->ChunkCount() - 1);
    (void)FlushBitfield();  // unsaved bits only cost downloads again
  }
  (void)File::Close(data_);  // flushed above or read only: nothing of value is lost
  data_ = nullptr;
  open_ = false;
}

}  // namespace Corvanta::Storage
