// Reading "(attributes)": per-block CRC-32, file time, MD5 and delta bits.
#include <cstring>
#include <vector>

#include "Archive/Archive.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/ByteOrder.h"
#include "HetBet/HetBet.h"
#include "IO/IOHandle.h"
#include "Space/Space.h"
#include "Special/AttributesFormat.h"
#include "Special/OpenOwnFile.h"
#include "Special/SpecialFiles.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {
namespace {

// Asks whether the entry's stored bytes are local, with their raw-chunk digests counted in through
// Room; an archive without an IO handle counts as local.
bool StoredRangeLocal(Archive* archive, const FileEntry& entry) {
  System_Varko::IOHandle* io = archive->io ? archive->io->io : nullptr;
  if (!io) return true;
  const uint64_t room = Room(entry.storedSize, archive->header.rawChunkSize);
  return Storage::StreamingIsRangeLocal(io->coreFile, io->baseOffset + entry.position, room);
}

// Reads at the offsets from AttributeBlocksOf without checking them against the data, so
// ReadAttributes must have matched the length to the flags first.
void Apply(Archive* archive, const uint8_t* data, uint32_t flags, uint32_t blocks) {
  const AttributeBlocks at = AttributeBlocksOf(flags, blocks);
  for (uint32_t i = 0; i < blocks; ++i) {
    if (archive->bet) {
      BETTable& bet = *archive->bet;
      // The BET arrays may be shorter than the block count, so each has its own bound.
      if ((flags & kAttributesCrc32) && i < bet.crc32.size())
        bet.crc32[i] = ByteOrder::LoadLe32(data + at.crc + 4 * i);
      if ((flags & kAttributesFileTime) && i < bet.fileTime.size())
        bet.fileTime[i] = ByteOrder::LoadLe64(data + at.time + 8 * uint64_t(i));
      if ((flags & kAttributesMd5) && i < bet.md5.size()) std::memcpy(bet.md5[i].data(), data + at.md5 + 16 * uint64_t(i), 16);
    } else if (i < archive->blockTable.size()) {
      FileEntry& e = archive->blockTable[i];
      if (flags & kAttributesCrc32) e.crc32 = ByteOrder::LoadLe32(data + at.crc + 4 * i);
      if (flags & kAttributesFileTime) e.fileTime = ByteOrder::LoadLe64(data + at.time + 8 * uint64_t(i));
      if (flags & kAttributesMd5) std::memcpy(e.md5, data + at.md5 + 16 * uint64_t(i), 16);
    }
    // The last block, the attributes file itself, has no bit: with 9 blocks the delta part is (9 +
    // 6) / 8 = 1 byte, and a bit for block 8 would lie past it.
    if ((flags & kAttributesDelta) && i + 1 < blocks) {
      const bool bit = (data[at.delta + i / 8] >> (i % 8)) & 1;
      SetEntryDeltaFlag(archive, i, bit);
    }
  }
}

}  // namespace

bool ReadAttributes(Archive* archive, bool checkLocal) {
  ArchiveFileHandle* cell = nullptr;
  FileEntry entry;
  const OwnFile opened = OpenOwnFile(archive, "(attributes)", &cell, &entry);
  if (opened == OwnFile::kAbsent) return true;
  if (opened == OwnFile::kFailed) return false;
  const uint32_t blocks = BlockCount(archive);
  const uint64_t size = SFileGetFileSize(cell);
  std::vector<uint8_t> data;
  // The size is bounded by the block count before the read allocates it, and a failed test still
  // reaches the close below.
  bool good = size != ~uint64_t(0) && size >= kAttributesHeaderSize &&
              size <= uint64_t(blocks) * 512 + kAttributesHeaderSize && (!checkLocal || StoredRangeLocal(archive, entry)) &&
              ReadWholeOwnFile(cell, size, &data);
  (void)SFileCloseFile(cell);  // read only
  if (!good) return false;

  const uint32_t flags = ByteOrder::LoadLe32(data.data() + 4);
  const uint64_t body = data.size() - kAttributesHeaderSize;
  const uint64_t known = AttributesBodySize(flags & ~kAttributesDelta, blocks);
  // With 10 blocks and only the CRC and delta flags, known is 40: a body of 42 bytes matches 2
  // delta bytes, while with any other length the body must hold at least 80.
  uint64_t deltaLength = (flags & kAttributesDelta) ? DeltaBlockSize(blocks) : 0;
  // A delta block of another length is taken as N × 4 bytes; its bits are read from its start.
  if ((flags & kAttributesDelta) && body != known + deltaLength) deltaLength = uint64_t(blocks) * 4;
  const uint64_t expected = known + deltaLength;
  if (body < expected) return false;
  // Extra bytes pass only when an unknown flag is set, which may account for them.
  if (body > expected && !(flags & ~kAttributesKnownFlags)) return false;

  // The entries are updated only from here on, after the length checks, so a refused file applies
  // none of its values.
  archive->attributesPresent |= uint8_t(flags & kAttributesKnownFlags);
  Apply(archive, data.data(), flags, blocks);
  for (uint32_t i = 0; i < blocks; ++i) SetEntryExtraBit(archive, i, 0);
  return true;
}

}  // namespace Corvanta::Varko
