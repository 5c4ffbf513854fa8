// The new table shape: HET (names by 64-bit hash) and BET (bit-packed block entries).
//
// A HETTable maps a name's hash to a block index through one byte per slot and a packed index
// array; the low bits of the hash that the HET does not keep are the name-hash-2 field of the
// block's BET entry, so a lookup needs both tables. A BETTable keeps every block entry with the
// narrowest widths its largest values need. The archive owns both (Archive::het, Archive::bet);
// they are changed under the archive lock and read by any thread once loaded. Failures here are
// answers (false, -1, null): nothing is printed and no error code is set.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Format/BitArray.h"

namespace Corvanta::Varko {

struct Archive;

// Bits of the archive's flags word that give a BET its per-file arrays.
constexpr uint32_t kArchiveBetMd5 = 0x40;
constexpr uint32_t kArchiveBetCrc32 = 0x80;
constexpr uint32_t kArchiveBetFileTime = 0x100;
constexpr uint32_t kArchiveBetExtraBit = 0x200;
constexpr uint32_t kArchiveBetDelta = 0x1000;

constexpr uint32_t kHetHeaderSize = 32;
constexpr uint32_t kBetHeaderSize = 76;
constexpr uint32_t kHetHashBits = 64;  // as every table is built

struct HETTable {
  uint32_t entryCount = 0;      // block entries it indexes
  uint32_t slotCount = 0;       // entryCount * 100 / 75
  uint32_t hashBits = 0;        // 8 to 64
  uint64_t andMask = 0;         // hashBits ones
  uint64_t orMask = 0;          // bit hashBits - 1
  uint32_t indexBits = 0;       // bits per index slot
  uint32_t indexExtraBits = 0;
  uint32_t indexBitsUsed = 0;
  std::vector<uint8_t> slots;   // 0 = empty, else the top 8 bits of the slot's name hash
  BitArray indexes;             // slotCount * indexBits bits, all ones until used; empty before the first insert
};

struct BETTable {
  uint32_t entryCount = 0;
  uint32_t archiveFlags = 0;        // the flags word the table was made for
  std::vector<uint32_t> flagList;   // distinct flag words, in order of first appearance
  std::unordered_map<uint32_t, uint32_t> flagIndex;  // word -> index in flagList, built on first use
  uint32_t entrySize = 0;           // bits
  uint32_t positionIndex = 0, fileSizeIndex = 0, storedSizeIndex = 0, flagIndexIndex = 0, reservedIndex = 0;
  uint32_t positionBits = 0, fileSizeBits = 0, storedSizeBits = 0, flagIndexBits = 0, reservedBits = 0;
  BitArray entries;                 // entryCount * entrySize bits; empty before the first BETSetEntry
  uint32_t nameHash2Bits = 0;       // bits per entry
  uint32_t nameHash2Extra = 0;
  uint32_t nameHash2Used = 0;
  BitArray nameHash2;               // entryCount * nameHash2Bits bits
  // Per-file arrays, present when archiveFlags asked for them at construction.
  BitArray extraBits;                         // kArchiveBetExtraBit
  std::vector<uint32_t> crc32;                // kArchiveBetCrc32
  std::vector<uint64_t> fileTime;             // kArchiveBetFileTime
  std::vector<std::array<uint8_t, 16>> md5;   // kArchiveBetMd5
  BitArray deltaBits;                         // kArchiveBetDelta
};

uint32_t BitLength64(uint64_t value);  // 0 for 0

// Empty tables for `entryCount` entries (at most kMaxBlockCount); null beyond that, for hash bits
// outside 8-64, or without memory.
std::unique_ptr<HETTable> CreateHETTable(uint32_t entryCount, uint32_t hashBits);
std::unique_ptr<BETTable> CreateBETTable(uint32_t entryCount, uint32_t archiveFlags);
// Sets the hash width and its masks; 8 to 64 bits.
void SetHETHashBits(HETTable* het, uint32_t hashBits);

// The 64-bit name hash: lookup3 of the name in lower case with '\' separators, at most its first
// 258 characters; the secondary result in the high half. Null hashes like the empty name.
uint64_t HETNameHash(const char* name);

// The block index of the name with this hash, or -1.
int64_t HETFind(const HETTable& het, uint64_t nameHash, const BETTable& bet);
// Enters the name at blockIndex (below the BET's entry count); false when the name (or a full
// 64-bit collision) is there already or the table is full.
[[nodiscard]] bool HETInsert(HETTable* het, const char* name, uint32_t blockIndex, BETTable* bet);

// False for an index outside the table or a flag index outside the flag list (*out zeroed).
[[nodiscard]] bool BETGetEntry(const BETTable& bet, uint32_t index, FileEntry* out);
// False for an index outside the table, a flag word missing from the flag list, or a value wider
// than its field; nothing is then changed.
[[nodiscard]] bool BETSetEntry(BETTable* bet, uint32_t index, const FileEntry& entry);

// The new shape from the archive's classic tables (the caller holds the archive lock). With
// dropClassic the classic list a built table replaces is released.
[[nodiscard]] bool BuildBETFromBlockTable(Archive* archive, bool dropClassic);
// Needs Archive::bet. Names come from `text` (length bytes), or from the archive's "(listfile)"
// when text is null. On failure the archive keeps its classic hash list and no HET. A build that
// found no "(listfile)" keeps the classic hash list too, so that names stay findable.
[[nodiscard]] bool BuildHETTable(Archive* archive, const char* text, size_t length, bool dropClassic);
// Fills Archive::het. *noListfile (optional) tells that the archive had no "(listfile)" to read.
[[nodiscard]] bool BuildHETFromListfile(Archive* archive, uint32_t hashBits, const char* text, size_t length,
                                        bool* noListfile = nullptr);
// Empties Archive::het and widens its hash (and the BET's name hash 2) by one bit; false at 64.
[[nodiscard]] bool GrowHETHashBits(Archive* archive, uint32_t* hashBits);

// Tables from their data images (after deciphering and expanding); null when the image does not
// make a table. The BET takes its per-file arrays from `archiveFlags`, not from the image.
std::unique_ptr<BETTable> LoadBETTable(const uint8_t* image, size_t size, uint32_t archiveFlags);
std::unique_ptr<HETTable> LoadHETTable(const uint8_t* image, size_t size);

// The bytes of the data images; the Save calls fail when the buffer is smaller.
uint64_t BETImageSize(const BETTable& bet);
uint64_t HETImageSize(const HETTable& het);
[[nodiscard]] bool SaveBlockTableToBuffer(const BETTable& bet, uint8_t* buffer, size_t size);
[[nodiscard]] bool SaveHashEntryTableToBuffer(const HETTable& het, uint8_t* buffer, size_t size);

}  // namespace Corvanta::Varko
