// The backup file's header and its digest, shared by the writer and the restore.
#pragma once
#include <cstdint>
#include <new>
#include <vector>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Corvanta/File.h"

namespace Corvanta::Varko::WriteCache {

constexpr uint32_t kBackupHeaderSize = 24;
constexpr uint32_t kBackupDigestSize = 16;

struct BackupRanges {
  uint64_t positionA;  // file offsets
  uint32_t lengthA;
  uint64_t positionB;
  uint32_t lengthB;
  uint64_t DigestOffset() const { return uint64_t(kBackupHeaderSize) + lengthA + lengthB; }
};

inline void StoreBackupHeader(const BackupRanges& r, uint8_t out[kBackupHeaderSize]) {
  ByteOrder::StoreLe64(out, r.positionA);
  ByteOrder::StoreLe32(out + 8, r.lengthA);
  ByteOrder::StoreLe64(out + 12, r.positionB);
  ByteOrder::StoreLe32(out + 20, r.lengthB);
}

inline BackupRanges LoadBackupHeader(const uint8_t in[kBackupHeaderSize]) {
  return {ByteOrder::LoadLe64(in), ByteOrder::LoadLe32(in + 8), ByteOrder::LoadLe64(in + 12),
          ByteOrder::LoadLe32(in + 20)};
}

// The MD5 of the backup's first `length` bytes, read in one request; false on a short read.
inline bool DigestOfBackup(File::Handle* backup, uint64_t length, uint8_t digest[16]) {
  if (length > UINT32_MAX) return false;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  uint32_t count = uint32_t(length);
  if (!File::ReadAt(backup, bytes.data(), 0, &count) || count != length) return false;
  Crypto::Md5Digest(digest, bytes.data(), bytes.size());
  return true;
}

}  // namespace Corvanta::Varko::WriteCache
