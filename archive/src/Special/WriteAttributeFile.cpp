// Writing "(attributes)" at write-back, after the listfile.
#include <cstring>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/ByteOrder.h"
#include "Special/AttributesFormat.h"
#include "Special/SpecialFiles.h"

namespace Corvanta::Varko {
namespace {

// Aborts the file, so the handle is finished with: the caller must return at once and neither
// write to it nor close it.
bool Failed(ArchiveFileHandle* cell, const char* line) {
  PrintStderr("%s", line);
  (void)SFileAbortFile(cell);
  return false;
}

bool Put(ArchiveFileHandle* cell, const std::vector<uint8_t>& bytes, const char* line) {
  return SFileWriteFile(cell, bytes.data(), uint32_t(bytes.size())) || Failed(cell, line);
}

}  // namespace

// One pass fills all four columns and notes which hold a value; only those are then written, in
// the order from which AttributeBlocksOf derives their offsets.
bool WriteAttributeFile(Archive* archive) {
  const std::vector<FileEntry>& blocks = archive->blockTable;
  const uint32_t before = uint32_t(blocks.size());  // the attributes file becomes block `before`
  const uint32_t n = before + 1;
  // Zero-filled, so the attributes file's own slot stays without a value. With 8 blocks before it,
  // n is 9: 36 CRC bytes, 72 of times, 144 of MD5s and 1 delta byte for bits 0 to 7.
  std::vector<uint8_t> crc(uint64_t(n) * 4), time(uint64_t(n) * 8), md5(uint64_t(n) * 16),
      delta(DeltaBlockSize(n));
  uint32_t flags = 0;
  static const uint8_t kNoMd5[16] = {};
  for (uint32_t i = 0; i < before; ++i) {
    const FileEntry& e = blocks[i];
    ByteOrder::StoreLe32(&crc[4 * i], e.crc32);
    ByteOrder::StoreLe64(&time[8 * uint64_t(i)], e.fileTime);
    std::memcpy(&md5[16 * uint64_t(i)], e.md5, 16);
    // Block 10 sets bit 2 of byte 1, the place where Apply looks for it.
    if (e.deltaFlag) delta[i / 8] |= uint8_t(1u << (i % 8));
    // One nonzero value is enough to have the column written for every block.
    if (e.crc32) flags |= kAttributesCrc32;
    if (e.fileTime) flags |= kAttributesFileTime;
    if (std::memcmp(e.md5, kNoMd5, 16) != 0) flags |= kAttributesMd5;
    if (e.deltaFlag) flags |= kAttributesDelta;
  }
  if (flags == 0) return true;

  // Declared as exactly what is written: the reader refuses any other length.
  const uint64_t size = kAttributesHeaderSize + AttributesBodySize(flags, n);
  // Bounding the total also covers the 32-bit cast of each part in Put, since no part is larger
  // than the whole.
  if (size > UINT32_MAX) {
    PrintStderr("*** WriteAttributeFile: creating attributes file failed\n");
    return false;
  }
  ArchiveFileHandle* cell = nullptr;
  if (!SFileCreateFile(archive->handle, "(attributes)", uint32_t(size), kFileCompress, &cell)) {
    PrintStderr("*** WriteAttributeFile: creating attributes file failed\n");
    return false;
  }
  std::vector<uint8_t> header(kAttributesHeaderSize);
  ByteOrder::StoreLe32(header.data(), kAttributesVersion);
  ByteOrder::StoreLe32(header.data() + 4, flags);
  if (!Put(cell, header, "*** WriteAttributeFile: writing attributes file header failed\n")) return false;
  if ((flags & kAttributesCrc32) && !Put(cell, crc, "*** WriteAttributeFile: writing attributes file CRC block failed\n"))
    return false;
  if ((flags & kAttributesFileTime) &&
      !Put(cell, time, "*** WriteAttributeFile: writing attributes file time block failed\n"))
    return false;
  if ((flags & kAttributesMd5) && !Put(cell, md5, "*** WriteAttributeFile: writing attributes file MD5 block failed\n"))
    return false;
  if ((flags & kAttributesDelta) &&
      !Put(cell, delta, "*** WriteAttributeFile: writing attributes file deltaFlag block failed\n"))
    return false;
  // The close can still fail after every write succeeded, and that counts as a failed write-out.
  if (!SFileCloseFile(cell)) {
    PrintStderr("*** WriteAttributeFile: closing attributes file failed\n");
    return false;
  }
  return true;
}

}  // namespace Corvanta::Varko
