/*
 * Recovers damaged archive headers and table sections by having the streaming storage fetch the
 * range again. The two header handlers work on a window in file offsets, and the table handler
 * works on archive positions that it converts for the storage. The first header handler stops
 * after the repair and leaves the checking to its caller, while the other two read the range again
 * and compare MD5 digests. All three return false when the repair itself fails.
 */
#include "Open/HeaderRepair.h"

#include <cstring>
#include <vector>

#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Crypto.h"
#include "Format/ArchiveHeader.h"
#include "Format/HeaderCodec.h"
#include "IO/IOHandle.h"
#include "Repair/Repair.h"

namespace Corvanta::Varko {
namespace {

// Counts reads after a single repair; the repair itself is not repeated.
constexpr int kRereadTries = 3;

// Writes two digits per byte, high half first, so 0x3F becomes "3F". The 33rd character is the
// terminator.
void Hex(const uint8_t digest[16], char out[33]) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
  out[32] = 0;
}

// A short read counts as a failure, since a digest over a partly filled buffer would mean nothing.
bool ReadWhole(ArchiveFileHandle* cell, void* buffer, uint64_t position, uint32_t length) {
  uint32_t count = 0;
  return System_Varko::IOHandleRead(cell, buffer, position, length, &count) && count == length;
}

}  // namespace

// True says only that the range was repaired. The caller must drop its old bytes, read the window
// again and judge the header itself.
bool HandleVRKHeaderError(ArchiveFileHandle* cell, uint64_t windowOffset, uint32_t windowLength) {
  LogRepairOnDemand("Detected Varko header error: file = %s, offset = %lld, length = %d\n", SFileGetFileName(cell),
                    (long long)windowOffset, (int)windowLength);
  if (windowLength < kHeaderSizeV0) return false;
  return RepairWritableChunk(cell, windowOffset, windowLength);
}

// Verifies in a buffer of its own, so after true the caller's window still holds the damaged bytes
// and must be read again.
bool HandleVRKHeaderV3Error(ArchiveFileHandle* cell, uint64_t candidate, uint64_t windowOffset,
                            uint32_t windowLength) {
  const char* name = SFileGetFileName(cell);
  const long long at = (long long)windowOffset;
  const int length = (int)windowLength;
  LogRepairOnDemand("Detected Varko v3 header error: file = %s, offset = %lld, length = %d\n", name, at, length);
  // The order keeps the unsigned subtractions from wrapping: the window must hold a whole header
  // before its size is subtracted, and the candidate must not lie before the window.
  if (windowLength < kHeaderSizeV3 || candidate < windowOffset || candidate - windowOffset > windowLength - kHeaderSizeV3)
    return false;
  if (!RepairWritableChunk(cell, windowOffset, windowLength)) return false;
  std::vector<uint8_t> window(windowLength);
  for (int attempt = 0; attempt < kRereadTries; ++attempt) {
    uint32_t count = 0;
    bool read = System_Varko::IOHandleRead(cell, window.data(), windowOffset, windowLength, &count);
    const uint8_t* header = window.data() + (candidate - windowOffset);
    // The byte count is checked before the header bytes, so a short read is not judged on bytes
    // left from an earlier try.
    if (read && count >= candidate - windowOffset + kHeaderSizeV3 && ByteOrder::LoadLe32(header) == kArchiveSignature &&
        uint16_t(header[12] | header[13] << 8) >= 2 && ByteOrder::LoadLe32(header + 4) >= kHeaderSizeV3 &&
        HeaderMd5Matches(header)) {
      LogRepairOnDemand("Successfully re-read and verify the bad vrk header: file = %s, offset = %lld, length = %d\n",
                        name, at, length);
      return true;
    }
    Record(Error::kArchiveFileInvalid,
           "%s - Failed to re-read and verify the bad vrk header: file = %s, offset = %lld, length = %d",
           "HandleVRKHeaderV3Error", name, at, length);
    LogRepairOnDemand("Failed to re-read and verify the bad vrk header: file = %s, offset = %lld, length = %d\n", name,
                      at, length);
  }
  return false;
}

// On true the buffer holds the verified section. On false its content must not be used, as it may
// come from a failed try.
bool HandleLoadAndVerify(ArchiveFileHandle* cell, void* buffer, uint64_t position, uint32_t length,
                         const uint8_t expected[16]) {
  const char* name = SFileGetFileName(cell);
  const long long at = (long long)position;
  const int count = (int)length;
  LogRepairOnDemand("Detected Varko B/H table error: file = %s, offset = %lld, length = %d\n", name, at, count);
  if (!HasWritableStreamingStorage(cell)) {
    LogRepairOnDemand("Could not repair because the storage file (\"%s\") is readonly.\n", name);
    return false;
  }
  // Table positions count from the header; the storage counts in the file.
  const uint64_t base = cell->io->baseOffset;
  // With the header at 512, position 1024 is 1536 for the storage. The first test refuses a sum
  // that would wrap; the reads below use the archive position again.
  if (position > ~uint64_t(0) - base || !RepairChunk(cell, base + position, length)) return false;
  for (int attempt = 0; attempt < kRereadTries; ++attempt) {
    // Cleared for each try, so a failed read is recorded with a digest of zeros and not the
    // previous one.
    uint8_t digest[16] = {};
    bool read = ReadWhole(cell, buffer, position, length);
    if (read) Crypto::Md5Digest(digest, buffer, length);
    if (read && std::memcmp(digest, expected, 16) == 0) {
      LogRepairOnDemand("Successfully re-read and verify the bad section: file = %s, offset = %lld, length = %d\n",
                        name, at, count);
      return true;
    }
    char want[33], got[33];
    Hex(expected, want);
    Hex(digest, got);
    Record(Error::kArchiveFileInvalid, "%s - fail md5 verification %s %s", "HandleLoadAndVerify", want, got);
    LogRepairOnDemand("Failed to re-read and verify the bad section: file = %s, offset = %lld, length = %d\n", name,
                      at, count);
  }
  return false;
}

}  // namespace Corvanta::Varko
