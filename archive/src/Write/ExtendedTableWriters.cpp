// The HET and BET tables of the write-back (format version 2 and later).
#include <cstring>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Crypto.h"
#include "Format/ArchiveHeader.h"
#include "Format/StoreTables.h"
#include "Format/TableCipher.h"
#include "HetBet/HetBet.h"
#include "Space/Space.h"
#include "Write/ArchiveIO.h"
#include "Write/TableWriters.h"
#include "Write/WriteArchive.h"

namespace Corvanta::Varko {
namespace {

// Points at the header fields of one table, so that WriteImage serves HET and BET alike. The
// pointers lead into archive->header, which must outlive the call.
struct ExtendedFields {
  uint64_t* position;
  uint64_t* size;
  uint8_t* md5;
};

// Stores the data image (compressed when the archive asks, enciphered), places it with its
// raw-chunk MD5 room and writes it, then its chunk digests.
bool WriteImage(Archive* archive, uint32_t signature, uint32_t key, const std::vector<uint8_t>& data,
                const ExtendedFields& fields, const char* writeFailed) {
  std::vector<uint8_t> image;
  if (!StoreExtendedTable(signature, data.data(), data.size(), archive->tableFlags & kTablesCompress, key, &image)) {
    PrintStderr("%s", writeFailed);
    return false;
  }
  const uint32_t chunk = archive->header.rawChunkSize;
  // Unlike the classic tables, the image is already in its final form here, so its exact size is
  // requested and nothing is trimmed later.
  const uint64_t position = AllocateArchiveSpace(archive, image.size(), false, false);
  if (position == ~uint64_t(0) || !WriteArchiveBytes(archive->io, image.data(), position, image.size())) {
    PrintStderr("%s", writeFailed);
    return false;
  }
  *fields.position = position;
  *fields.size = image.size();
  // Covers the stored image only; the chunk digests that follow it are counted neither in this MD5
  // nor in *fields.size.
  Crypto::Md5Digest(fields.md5, image.data(), image.size());
  // The digests start right behind the image's last byte. A rawChunkSize of 0 means the archive
  // has none.
  if (chunk > 0 && !WriteRawChunkMD5s(archive->io, image.data(), position + image.size(), image.size(), chunk)) {
    PrintStderr("%s", writeFailed);
    return false;
  }
  return true;
}

}  // namespace

// A table that cannot be built is dropped without failing the write-back. The caller has zeroed
// the extended header fields beforehand, so a dropped table leaves position and size 0. A table
// that was built but cannot be serialised or written does make the result false.
bool WriteArchiveChangesNew(Archive* archive, const char* listfileText, size_t listfileLength) {
  ArchiveHeader& h = archive->header;
  if (!BuildBETFromBlockTable(archive, false)) archive->bet.reset();
  // HET is built only once BET stands, from the block list and the listfile text.
  if (archive->bet && !BuildHETTable(archive, listfileText, listfileLength, false)) archive->het.reset();

  if (archive->het) {
    std::vector<uint8_t> data(HETImageSize(*archive->het));
    if (!SaveHashEntryTableToBuffer(*archive->het, data.data(), data.size())) {
      PrintStderr("*** WriteArchiveChanges: SaveHashEntryTableToBuffer failed.\n");
      return false;
    }
    // HET shares its key with the classic hash table, as BET below does with the block table.
    if (!WriteImage(archive, kHetSignature, kHashTableKey, data, {&h.hetTablePos, &h.hetTableSize, h.md5HetTable},
                    "*** WriteArchiveChangesNew: writing hash table failed\n"))
      return false;
  }
  if (archive->bet) {
    std::vector<uint8_t> data(BETImageSize(*archive->bet));
    if (!SaveBlockTableToBuffer(*archive->bet, data.data(), data.size())) {
      PrintStderr("*** WriteArchiveChanges: SaveBlockTableToBuffer failed.\n");
      return false;
    }
    if (!WriteImage(archive, kBetSignature, kBlockTableKey, data, {&h.betTablePos, &h.betTableSize, h.md5BetTable},
                    "*** WriteArchiveChangesNew: writing block table failed\n"))
      return false;
  }
  return true;
}

}  // namespace Corvanta::Varko
