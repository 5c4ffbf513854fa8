// The on-disk records of a VRK archive, as held in memory. The file's bytes are little-endian;
// Format/ reads and writes them field by field, so these structs are never copied to disk whole.
#pragma once
#include <cstdint>

namespace Corvanta::Varko {

constexpr uint32_t kArchiveSignature = 0x1A4B5256;   // "VRK\x1A"
constexpr uint32_t kUserDataSignature = 0x1B4B5256;  // "VRK\x1B"
constexpr uint32_t kUserDataHeaderSize = 12;
constexpr uint32_t kHeaderSizeV0 = 32;
constexpr uint32_t kHeaderSizeV1 = 44;
constexpr uint32_t kHeaderSizeV2 = 68;
constexpr uint32_t kHeaderSizeV3 = 208;

// The clear header of every stored HET and BET image: signature, version (1), data size.
constexpr uint32_t kHetSignature = 0x1A544548;  // "HET\x1A"
constexpr uint32_t kBetSignature = 0x1A544542;  // "BET\x1A"
constexpr uint32_t kExtendedTableHeaderSize = 12;

// Block indexes of hash entries with a meaning of their own.
constexpr uint32_t kHashEntryFree = 0xFFFFFFFF;     // ends a lookup probe
constexpr uint32_t kHashEntryDeleted = 0xFFFFFFFE;  // skipped by lookups, dropped on rebuild

struct UserDataHeader {
  uint32_t signature;
  uint32_t userDataSize;
  uint32_t headerDistance;  // from this header to the archive header
};

// The header of every version in the shape of version 3; fields a version lacks are derived
// when it is read.
struct ArchiveHeader {
  uint32_t signature;
  uint32_t headerSize;
  uint32_t archiveSize32;
  uint16_t formatVersion;
  uint16_t sectorShift;       // sector size = 512 << shift
  uint32_t hashTablePos;      // low 32 bits
  uint32_t blockTablePos;     // low 32 bits
  uint32_t hashTableCount;    // a power of two
  uint32_t blockTableCount;
  // version 1
  uint64_t hiBlockTablePos;   // 0 = none
  uint16_t hashTablePosHi;    // bits 32-47
  uint16_t blockTablePosHi;
  // version 2
  uint64_t archiveSize64;
  uint64_t betTablePos;
  uint64_t hetTablePos;
  // version 3
  uint64_t hashTableSize;     // stored sizes
  uint64_t blockTableSize;
  uint64_t hiBlockTableSize;
  uint64_t hetTableSize;
  uint64_t betTableSize;
  uint32_t rawChunkSize;      // 0 = no raw-chunk MD5s
  uint8_t md5BlockTable[16];
  uint8_t md5HashTable[16];
  uint8_t md5HiBlockTable[16];
  uint8_t md5BetTable[16];
  uint8_t md5HetTable[16];
  uint8_t md5Header[16];      // of header bytes 0-191
};

struct HashEntry {
  uint32_t nameHash1;
  uint32_t nameHash2;
  uint16_t locale;            // 0 = neutral
  uint8_t platform;           // 0 = neutral
  uint8_t reserved;           // free for in-memory use; cleared when read
  uint32_t blockIndex;
};
static_assert(sizeof(HashEntry) == 16);

struct BlockEntry {
  uint32_t positionLow;
  uint32_t storedSize;
  uint32_t fileSize;
  uint32_t flags;
};
static_assert(sizeof(BlockEntry) == 16);

}  // namespace Corvanta::Varko
