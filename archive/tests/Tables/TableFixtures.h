// Archives built in memory for the table tests: a header and stored tables (classic, and HET and
// BET when asked) laid out by our own format code, opened over a memory file as an Archive whose
// tables are not loaded yet. File data is never needed: block positions are only numbers here.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteBuffer.h"
#include "Corvanta/Crypto.h"
#include "Format/HeaderCodec.h"
#include "Format/StoreTables.h"
#include "Format/TableBounds.h"
#include "Format/TableCipher.h"
#include "Format/TableEntries.h"
#include "Format/VRKHashString.h"
#include "HetBet/HetBet.h"
#include "IO/IOHandle.h"
#include "Tables/Listfile.h"
#include "Tables/TableHooks.h"
#include "Tables/Tables.h"

namespace TablesTest {

using namespace Corvanta::Varko;
using Bytes = std::vector<uint8_t>;

// The position is only stored in the tables, so it may lie far outside the bytes that Build
// produces.
struct PlannedFile {
  std::string name;
  uint64_t position;
  uint32_t storedSize;
  uint32_t fileSize;
  uint32_t flags = kFileExists | kFileCompress;
  uint16_t locale = 0;
};

// Distinct files at distinct positions; `highPositions` puts every other one beyond 4 GiB.
inline std::vector<PlannedFile> SomeFiles(size_t count, bool highPositions = false) {
  std::vector<PlannedFile> files;
  for (size_t i = 0; i < count; ++i) {
    // File 1 lies at 0x3000, or at 0x100003000 with high positions; file 2 lies at 0x5000 either
    // way. The steps of 0x2000 are wider than the stored sizes of the short lists used here, so
    // the files do not overlap.
    uint64_t position = 0x1000 + 0x2000 * i + ((highPositions && i % 2) ? (uint64_t{i} << 32) : 0);
    // The number in the name keeps names distinct although the seven folders repeat. Files 0, 3, 6
    // and so on lack kFileCompress, so the flags differ between neighbours.
    files.push_back({"Data\\Folder" + std::to_string(i % 7) + "\\File" + std::to_string(i) + ".bin", position,
                     uint32_t(100 + i), uint32_t(300 + 3 * i), i % 3 ? kFileExists | kFileCompress : kFileExists});
  }
  return files;
}

// The last name gets its CR LF as well, because the listfile splitter drops a line that is not
// ended.
inline std::string ListfileOf(const std::vector<PlannedFile>& files) {
  std::string text;
  for (const PlannedFile& f : files) text += f.name + "\r\n";
  return text;
}

// Enters an entry at the first slot of its probe whose block index is free or deleted.
inline void InsertHash(std::vector<HashEntry>* table, const char* name, uint32_t block, uint16_t locale = 0) {
  // The size must be a power of two for this mask, and the table needs at least one free or
  // deleted slot, or the walk below finds no end. It does not look for an existing entry of the
  // same name.
  size_t mask = table->size() - 1;
  size_t slot = VRKHashString(name, kHashSlot) & mask;
  while ((*table)[slot].blockIndex < kHashEntryDeleted) slot = (slot + 1) & mask;
  (*table)[slot] = {VRKHashString(name, kHashName1), VRKHashString(name, kHashName2), locale, 0, 0, block};
}

// All bytes are 0xFF, which makes the block index the highest value. It is not below
// kHashEntryDeleted, so InsertHash takes the slot.
inline std::vector<HashEntry> EmptyHashTable(size_t slots) {
  HashEntry free;
  std::memset(&free, 0xFF, sizeof free);
  return std::vector<HashEntry>(slots, free);
}

// The defaults describe a plain version 1 archive. The options for version 3 have no effect on the
// header of an older version.
struct ArchivePlan {
  uint16_t version = 1;
  std::vector<PlannedFile> files = SomeFiles(12);
  uint32_t hashSlots = 0;        // 0: a power of two with room for every file
  bool compressTables = false;
  uint32_t rawChunkSize = 0;     // version 3: table MD5s are checked
  bool storeHetBet = false;      // version 3
  bool compressHetBet = false;
  uint32_t hetBetFlags = 0;      // the flags word of the stored BET
  uint32_t prefix = 0;           // bytes in front of the header
  std::function<void(std::vector<HashEntry>&)> editHashTable;  // before storing
};

// A table starts in `bytes` at headerOffset plus its position. A range left at zero means that the
// table was not stored.
struct BuiltArchive {
  Bytes bytes;
  ArchiveHeader header{};
  uint64_t headerOffset = 0;
  TableRange hash{}, block{}, hiBlock{}, het{}, bet{};  // positions from the header
};

inline void Md5(uint8_t out[16], const Bytes& bytes) { Corvanta::Crypto::Md5Digest(out, bytes.data(), bytes.size()); }

// Works in a fixed order: fill the tables, turn them into stored form, give each a position, and
// only then write the header, which needs all positions, sizes and digests. The header is finally
// read back from the bytes.
inline BuiltArchive Build(const ArchivePlan& plan) {
  BuiltArchive built;
  const size_t count = plan.files.size();
  // For 40 files the bound is 40 * 4 / 3 + 1 = 54, so doubling from 4 stops at 64. The table
  // always keeps a free slot, which InsertHash needs. A size given by the plan is used as it is
  // and has to meet the same conditions.
  size_t slots = plan.hashSlots;
  if (!slots)
    for (slots = 4; slots < count * 4 / 3 + 1; slots *= 2) {
    }
  std::vector<HashEntry> hashTable = EmptyHashTable(slots);
  std::vector<FileEntry> blocks;
  bool high = false;
  for (size_t i = 0; i < count; ++i) {
    const PlannedFile& f = plan.files[i];
    InsertHash(&hashTable, f.name.c_str(), uint32_t(i), f.locale);
    FileEntry entry{};
    entry.position = f.position;
    entry.storedSize = f.storedSize;
    entry.fileSize = f.fileSize;
    entry.flags = f.flags;
    blocks.push_back(entry);
    // One position that does not fit in 32 bits is enough for the archive to get a hi-block table.
    high |= f.position >> 32 != 0;
  }
  // Comes before anything is stored, so the bytes and digests below describe the edited table.
  if (plan.editHashTable) plan.editHashTable(hashTable);

  Bytes plainHash(slots * 16), plainBlocks(count * 16), hashStored, blockStored, hiStored;
  StoreHashEntries(hashTable.data(), slots, plainHash.data());
  std::vector<BlockEntry> blockEntries;
  for (const FileEntry& e : blocks) blockEntries.push_back(ToBlockEntry(e));
  StoreBlockEntries(blockEntries.data(), count, plainBlocks.data());
  EXPECT_TRUE(StoreClassicTable(plainHash.data(), plainHash.size(), plan.compressTables, kHashTableKey, &hashStored));
  EXPECT_TRUE(StoreClassicTable(plainBlocks.data(), plainBlocks.size(), plan.compressTables, kBlockTableKey, &blockStored));
  // Keeps bits 32 to 47 of each position, low byte first: 0x100003000 gives 01 00. The bytes are
  // always made but are placed and written only if `high` is set.
  for (const FileEntry& e : blocks) {
    hiStored.push_back(uint8_t(e.position >> 32));
    hiStored.push_back(uint8_t(e.position >> 40));
  }

  Bytes hetImage, betImage;
  if (plan.storeHetBet) {
    // HET and BET are built in a separate Archive from copies, so the classic tables above stay as
    // they are. The BET comes first, and the HET takes the file names from a listfile text.
    Archive scratch;
    scratch.flags = plan.hetBetFlags;
    scratch.hashTable = hashTable;
    scratch.blockTable = blocks;
    std::string listfile = ListfileOf(plan.files);
    EXPECT_TRUE(BuildBETFromBlockTable(&scratch, false));
    EXPECT_TRUE(BuildHETTable(&scratch, listfile.data(), listfile.size(), false));
    // The image sizes are known only after both tables are built, so the buffers are made here and
    // not earlier.
    Bytes het(HETImageSize(*scratch.het)), bet(BETImageSize(*scratch.bet));
    EXPECT_TRUE(SaveHashEntryTableToBuffer(*scratch.het, het.data(), het.size()));
    EXPECT_TRUE(SaveBlockTableToBuffer(*scratch.bet, bet.data(), bet.size()));
    // HET and BET are stored with the same two keys as the classic hash and block tables.
    EXPECT_TRUE(StoreExtendedTable(kHetSignature, het.data(), het.size(), plan.compressHetBet, kHashTableKey, &hetImage));
    EXPECT_TRUE(StoreExtendedTable(kBetSignature, bet.data(), bet.size(), plan.compressHetBet, kBlockTableKey, &betImage));
  }

  // Layout from the header: header, HET, BET, hash table, block table, hi-block table.
  const uint32_t headerSize = plan.version >= 3 ? kHeaderSizeV3 : plan.version == 0 ? kHeaderSizeV0 : kHeaderSizeV1;
  // The first table goes here for every version, so the header must fit into the 512 bytes before
  // it.
  uint64_t at = 512;
  // Records where a table goes and moves on by its stored size, so tables follow each other
  // without gaps. The order of the calls is the order in the file.
  auto place = [&](const Bytes& stored, TableRange* range, uint64_t fullSize) {
    *range = {at, stored.size(), fullSize};
    at += stored.size();
  };
  // The full size is passed as 0 for HET and BET, unlike for the classic tables, whose ranges
  // carry their unpacked size.
  if (!hetImage.empty()) place(hetImage, &built.het, 0);
  if (!betImage.empty()) place(betImage, &built.bet, 0);
  place(hashStored, &built.hash, plainHash.size());
  place(blockStored, &built.block, plainBlocks.size());
  if (high) place(hiStored, &built.hiBlock, hiStored.size());

  ArchiveHeader& h = built.header;
  h.signature = kArchiveSignature;
  h.formatVersion = plan.version;
  h.sectorShift = 3;
  // Positions are split into a low part of 32 bits and a high part of 16 bits, and they count from
  // the header, not from the start of the file.
  h.hashTablePos = uint32_t(built.hash.position);
  h.hashTablePosHi = uint16_t(built.hash.position >> 32);
  h.blockTablePos = uint32_t(built.block.position);
  h.blockTablePosHi = uint16_t(built.block.position >> 32);
  h.hashTableCount = uint32_t(slots);
  h.blockTableCount = uint32_t(count);
  // A position of 0 says that there is no hi-block table.
  h.hiBlockTablePos = high ? built.hiBlock.position : 0;
  h.archiveSize32 = uint32_t(at);
  h.archiveSize64 = at;
  if (plan.version >= 3) {
    h.hetTablePos = built.het.position;
    h.hetTableSize = built.het.storedSize;
    h.betTablePos = built.bet.position;
    h.betTableSize = built.bet.storedSize;
    h.hashTableSize = built.hash.storedSize;
    h.blockTableSize = built.block.storedSize;
    h.hiBlockTableSize = built.hiBlock.storedSize;
    h.rawChunkSize = plan.rawChunkSize;
    // The digests cover the stored bytes, after compression and encryption, so a reader can check
    // a table before decoding it.
    Md5(h.md5HashTable, hashStored);
    Md5(h.md5BlockTable, blockStored);
    if (high) Md5(h.md5HiBlockTable, hiStored);
    if (!hetImage.empty()) Md5(h.md5HetTable, hetImage);
    if (!betImage.empty()) Md5(h.md5BetTable, betImage);
  }

  built.headerOffset = plan.prefix;
  // The filler shows in the prefix and between the header and the first table; everything else is
  // overwritten below.
  built.bytes.assign(plan.prefix + at, 0xA5);
  // Sized for the version 3 header, while only headerSize bytes of it are used and copied.
  uint8_t header[kHeaderSizeV3];
  EXPECT_EQ(SerializeArchiveHeader(h, header), headerSize);
  std::memcpy(built.bytes.data() + plan.prefix, header, headerSize);
  // Skips tables that were not made, whose range is still zero and would point at the header.
  auto copy = [&](const Bytes& stored, const TableRange& range) {
    if (!stored.empty()) std::memcpy(built.bytes.data() + plan.prefix + range.position, stored.data(), stored.size());
  };
  copy(hetImage, built.het);
  copy(betImage, built.bet);
  copy(hashStored, built.hash);
  copy(blockStored, built.block);
  if (high) copy(hiStored, built.hiBlock);
  // The archive as a reader finds it: its header read back from the bytes.
  EXPECT_EQ(ParseArchiveHeader(built.bytes.data() + plan.prefix, headerSize, &built.header), kHeaderAccepted);
  return built;
}

// An archive over a memory file, as the open leaves it before the tables are loaded.
class OpenArchive {
 public:
  // Copies the bytes into its own buffer, so the caller's may change or go away. The header is
  // taken as given and not parsed from the bytes, which lets a test pass one that disagrees with
  // them.
  OpenArchive(const Bytes& bytes, const ArchiveHeader& header, uint64_t headerOffset, uint32_t flags = 0)
      : buffer_(bytes.size()) {
    if (!bytes.empty()) std::memcpy(buffer_.bytes, bytes.data(), bytes.size());
    EXPECT_TRUE(System_Varko::OpenMemoryIO(&archive.io, &buffer_));
    // With the base offset set, reads can use positions counted from the header.
    archive.io->io->baseOffset = headerOffset;
    archive.headerOffset = headerOffset;
    archive.header = header;
    archive.flags = flags;
    // This is the name that appears in the loader's messages, and the tests compare against it.
    archive.path = "memory.vrk";
  }
  explicit OpenArchive(const BuiltArchive& built, uint32_t flags = 0)
      : OpenArchive(built.bytes, built.header, built.headerOffset, flags) {}
  // The handle is released in the destructor's body, while buffer_ still exists; the members are
  // destroyed only afterwards.
  ~OpenArchive() { EXPECT_TRUE(System_Varko::ReleaseIOHandle(&archive.io)); }
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;

  Archive archive;

 private:
  Corvanta::Util::ByteBuffer buffer_;
};

// Installs table hooks for the life of the object.
class ScopedTableHooks {
 public:
  // Keeps the hooks that were installed before, so nested guards work as long as they end in
  // reverse order. The struct passed in must outlive the guard.
  explicit ScopedTableHooks(const TableHooks* hooks) : previous_(SetTableHooks(hooks)) {}
  ~ScopedTableHooks() { SetTableHooks(previous_); }
  ScopedTableHooks(const ScopedTableHooks&) = delete;
  ScopedTableHooks& operator=(const ScopedTableHooks&) = delete;

 private:
  const TableHooks* previous_;
};

}  // namespace TablesTest
