/*
 * Decodes archive and user-data headers from raw bytes at fixed offsets, independent of the host's
 * byte order. An archive header passes its checks in order: signature, size for its version, bytes
 * available and, from version 3 on, the MD5. The fields are then gathered in a local header, and
 * older versions have their missing sizes derived from positions and counts. The caller's header
 * is written only once all of this is done.
 */
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Format/HeaderCodec.h"

namespace Corvanta::Varko {
namespace {

using ByteOrder::LoadLe32;
using ByteOrder::LoadLe64;

// The shift binds tighter than the or, so bytes 0x34 0x12 give 0x1234.
uint16_t LoadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

constexpr uint64_t kFourGiB = uint64_t{1} << 32;

// Versions 0 and 1 keep no stored sizes, archive size or raw chunk size: derive them from the
// positions and counts they have.
void DeriveOldFields(ArchiveHeader* h) {
  uint64_t hashPos = HashTablePosition(*h);
  uint64_t blockPos = BlockTablePosition(*h);
  // Widened to 64 bits so that the products below do not wrap: 0x10000000 blocks of 16 bytes
  // already make 4 GiB.
  uint64_t blocks = h->blockTableCount;
  h->rawChunkSize = 0;
  // A block table in front of the hash table is refused by the open's position checks; keep the
  // derived size at 0 rather than a wrapped one.
  h->hashTableSize = blockPos >= hashPos ? blockPos - hashPos : 0;
  // Without a high block table the block table's size comes from its count, at 16 bytes an entry.
  if (h->hiBlockTablePos == 0) {
    h->blockTableSize = blocks * 16;
    uint64_t blockEnd = blockPos + blocks * 16;
    h->archiveSize64 = h->archiveSize32;
    // The archive is taken to end with its block table if that comes before the stated size. A
    // table at 1000 with 10 blocks ends at 1160, so a stated 5000 becomes 1160, while a stated
    // 1100 stays.
    if (blockEnd < h->archiveSize32 && blockEnd < kFourGiB) h->archiveSize64 = blockEnd;
  } else {
    h->blockTableSize = h->hiBlockTablePos >= blockPos ? h->hiBlockTablePos - blockPos : 0;
    // The high table holds two bytes per block, and the archive is taken to end right after it.
    h->hiBlockTableSize = blocks * 2;
    h->archiveSize64 = h->hiBlockTablePos + blocks * 2;
  }
}

}  // namespace

bool HeaderMd5Matches(const uint8_t* bytes) {
  uint8_t digest[16];
  Crypto::Md5Digest(digest, bytes, 192);
  return std::memcmp(digest, bytes + 192, 16) == 0;
}

HeaderStatus ParseArchiveHeader(const void* data, size_t available, ArchiveHeader* out) {
  auto* p = static_cast<const uint8_t*>(data);
  // The length is tested before the load, so fewer than 4 bytes report a missing signature, not a
  // short header.
  if (available < 4 || LoadLe32(p) != kArchiveSignature) return kHeaderNoSignature;
  // The first 32 bytes are common to all versions; the size and version read next lie within them.
  if (available < kHeaderSizeV0) return kHeaderTooShort;
  uint32_t size = LoadLe32(p + 4);
  uint16_t version = LoadLe16(p + 12);

  size_t needed;
  switch (version) {
    case 0:
      if (size != kHeaderSizeV0) return kHeaderBadSize;
      needed = kHeaderSizeV0;
      break;
    case 1:
      if (size != kHeaderSizeV1) return kHeaderBadSize;
      needed = kHeaderSizeV1;
      break;
    case 2:
      if (size != kHeaderSizeV1 && size != kHeaderSizeV2) return kHeaderBadSize;
      // Either size is accepted, but only 44 bytes have to be present because nothing later is
      // read.
      needed = kHeaderSizeV1;  // the fields from offset 44 on are ignored
      break;
    default:
      // A larger header is accepted, and its stated size is kept in headerSize.
      if (size < kHeaderSizeV3) return kHeaderBadSize;
      needed = kHeaderSizeV3;
      break;
  }
  if (available < needed) return kHeaderTooShort;
  // Must follow the length check, since the digest test reads all 208 bytes.
  if (version >= 3 && !HeaderMd5Matches(p)) return kHeaderBadMd5;

  // Zeroed so that fields a version lacks read as 0; for version 0 this makes DeriveOldFields take
  // the branch without a high block table.
  ArchiveHeader h{};
  h.signature = kArchiveSignature;
  h.headerSize = size;
  h.archiveSize32 = LoadLe32(p + 8);
  h.formatVersion = version;
  h.sectorShift = LoadLe16(p + 14);
  h.hashTablePos = LoadLe32(p + 16);
  h.blockTablePos = LoadLe32(p + 20);
  h.hashTableCount = LoadLe32(p + 24);
  h.blockTableCount = LoadLe32(p + 28);
  if (version >= 1) {
    h.hiBlockTablePos = LoadLe64(p + 32);
    h.hashTablePosHi = LoadLe16(p + 40);
    h.blockTablePosHi = LoadLe16(p + 42);
  }
  if (version >= 3) {
    h.archiveSize64 = LoadLe64(p + 44);
    h.betTablePos = LoadLe64(p + 52);
    h.hetTablePos = LoadLe64(p + 60);
    h.hashTableSize = LoadLe64(p + 68);
    h.blockTableSize = LoadLe64(p + 76);
    h.hiBlockTableSize = LoadLe64(p + 84);
    h.hetTableSize = LoadLe64(p + 92);
    h.betTableSize = LoadLe64(p + 100);
    h.rawChunkSize = LoadLe32(p + 108);
    std::memcpy(h.md5BlockTable, p + 112, 16);
    std::memcpy(h.md5HashTable, p + 128, 16);
    std::memcpy(h.md5HiBlockTable, p + 144, 16);
    std::memcpy(h.md5BetTable, p + 160, 16);
    std::memcpy(h.md5HetTable, p + 176, 16);
    std::memcpy(h.md5Header, p + 192, 16);
  } else {
    if (version == 2) {
      // The number and size are rewritten together, so later code sees a consistent version 1
      // header.
      h.formatVersion = 1;
      h.headerSize = kHeaderSizeV1;
    }
    // Runs after the positions, their high parts and the counts are loaded, as it computes from
    // them.
    DeriveOldFields(&h);
  }
  *out = h;
  return kHeaderAccepted;
}

bool ParseUserDataHeader(const void* data, size_t available, UserDataHeader* out) {
  auto* p = static_cast<const uint8_t*>(data);
  // A failed check leaves *out untouched.
  if (available < kUserDataHeaderSize || LoadLe32(p) != kUserDataSignature) return false;
  out->signature = kUserDataSignature;
  out->userDataSize = LoadLe32(p + 4);
  out->headerDistance = LoadLe32(p + 8);
  return true;
}

}  // namespace Corvanta::Varko
