/*
 * Writes the archive header and the user-data header as little-endian fields at fixed offsets. The
 * format version picks a header size, and that size decides which groups of fields follow the
 * common first 32 bytes. The largest header ends with an MD5 over everything in front of it, so
 * that step has to stay last.
 */
#include <cstring>

#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Format/HeaderCodec.h"

namespace Corvanta::Varko {
namespace {

using ByteOrder::StoreLe32;
using ByteOrder::StoreLe64;

void StoreLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t SizeOfVersion(uint16_t version) {
  switch (version) {
    case 0: return kHeaderSizeV0;
    case 1: return kHeaderSizeV1;
    case 2: return kHeaderSizeV2;
    default: return kHeaderSizeV3;  // a later version stays readable as one of at least 208 bytes
  }
}

}  // namespace

uint32_t SerializeArchiveHeader(const ArchiveHeader& h, uint8_t out[kHeaderSizeV3]) {
  uint32_t size = SizeOfVersion(h.formatVersion);
  // The whole buffer is cleared for every version, so the bytes behind a shorter header are zero.
  // The returned size tells how many belong to the header.
  std::memset(out, 0, kHeaderSizeV3);
  StoreLe32(out, kArchiveSignature);
  StoreLe32(out + 4, size);
  StoreLe32(out + 8, h.archiveSize32);
  StoreLe16(out + 12, h.formatVersion);
  StoreLe16(out + 14, h.sectorShift);
  StoreLe32(out + 16, h.hashTablePos);
  StoreLe32(out + 20, h.blockTablePos);
  StoreLe32(out + 24, h.hashTableCount);
  StoreLe32(out + 28, h.blockTableCount);
  // The groups build on each other: a version 2 header passes this test and the next, but not the
  // third, and leaves offset 68 onwards zero.
  if (size >= kHeaderSizeV1) {
    StoreLe64(out + 32, h.hiBlockTablePos);
    StoreLe16(out + 40, h.hashTablePosHi);
    StoreLe16(out + 42, h.blockTablePosHi);
  }
  if (size >= kHeaderSizeV2) {
    StoreLe64(out + 44, h.archiveSize64);
    StoreLe64(out + 52, h.betTablePos);
    StoreLe64(out + 60, h.hetTablePos);
  }
  if (size >= kHeaderSizeV3) {
    StoreLe64(out + 68, h.hashTableSize);
    StoreLe64(out + 76, h.blockTableSize);
    StoreLe64(out + 84, h.hiBlockTableSize);
    StoreLe64(out + 92, h.hetTableSize);
    StoreLe64(out + 100, h.betTableSize);
    StoreLe32(out + 108, h.rawChunkSize);
    std::memcpy(out + 112, h.md5BlockTable, 16);
    std::memcpy(out + 128, h.md5HashTable, 16);
    std::memcpy(out + 144, h.md5HiBlockTable, 16);
    std::memcpy(out + 160, h.md5BetTable, 16);
    std::memcpy(out + 176, h.md5HetTable, 16);
    // Covers bytes 0 to 191 and lands in bytes 192 to 207. A field stored after this call would no
    // longer match the digest.
    Crypto::Md5Digest(out + 192, out, 192);
  }
  return size;
}

void SerializeUserDataHeader(const UserDataHeader& h, uint8_t out[kUserDataHeaderSize]) {
  StoreLe32(out, kUserDataSignature);
  StoreLe32(out + 4, h.userDataSize);
  StoreLe32(out + 8, h.headerDistance);
}

}  // namespace Corvanta::Varko
