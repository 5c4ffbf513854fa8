/*
 * Brings the header fields that depend on other archive state up to date, serialises the header
 * and writes it at archive position 0.
 */
#include "Archive/Archive.h"
#include "Format/HeaderCodec.h"
#include "Write/ArchiveIO.h"
#include "Write/WriteArchive.h"

namespace Corvanta::Varko {

namespace {
// How often sectorSize / 512 can be halved before it reaches 1.
uint16_t SectorShiftOf(uint32_t sectorSize) {
  // A sector size of 4096 gives 8 units and a shift of 3; sizes below 1024 give 0.
  uint16_t shift = 0;
  for (uint32_t units = sectorSize / 512; units > 1; units >>= 1) ++shift;
  return shift;
}
}  // namespace

bool WriteArchiveHeader(Archive* archive) {
  ArchiveHeader& h = archive->header;
  h.signature = kArchiveSignature;
  h.archiveSize32 = static_cast<uint32_t>(h.archiveSize64);
  h.sectorShift = SectorShiftOf(archive->sectorSize);
  uint8_t bytes[kHeaderSizeV3];
  const uint32_t size = SerializeArchiveHeader(h, bytes);
  h.headerSize = size;
  return WriteArchiveBytes(archive->io, bytes, 0, size);
}

}  // namespace Corvanta::Varko
