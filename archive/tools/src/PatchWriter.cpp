/*
 * Builds patch files in memory from a source and a target. A difference is made first, one add run
 * over the common length and one copy run for the rest, then optionally packed, and then wrapped
 * with the sizes and MD5s of both files. The public patch writers differ only in the transform
 * they hand to the shared wrapper, and the copy form skips the difference altogether. Output is
 * assembled in a local buffer and moved to the caller at the end, so a refused size leaves the
 * caller's buffer as it was.
 */
#include "Corvanta/Archive/Tools/PatchWriter.h"

#include <Corvanta/Crypto.h>

namespace Corvanta::ArchiveTools {
namespace {

// The difference's numbers keep a sign bit and 31 bits of magnitude.
constexpr uint64_t kMaxNumber = 0x7FFFFFFF;

// Shifts the bytes out low first, so the files are little-endian on every host.
void Put32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutText(Bytes& out, const char* text, size_t count) { out.insert(out.end(), text, text + count); }

// Sign and magnitude in the low word; the high word of an 8-byte field is written as 0.
void PutNumber(Bytes& out, int64_t value) {
  // The magnitude must fit in 31 bits, or it would run into the sign bit: -50 becomes 0x80000032,
  // stored as 32 00 00 80. WriteBsdiff40 refuses larger sizes before it gets here.
  uint32_t magnitude = static_cast<uint32_t>(value < 0 ? -value : value);
  Put32(out, value < 0 ? (magnitude | 0x80000000u) : magnitude);
}

// The error pointer may be null. The result is always false, so callers can return it directly.
bool Refuse(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// "PTCH" header, "MD5_" chunk of the source and target, "XFRM" chunk of the type and its data.
bool WritePtch(const char* type, const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize,
               const Bytes& transform, Bytes* out, std::string* error) {
  // The header is a tag and three sizes (4 x 4), the MD5 chunk a tag, a size and two digests (8 +
  // 32), the transform header a tag, a size and a type (3 x 4).
  constexpr size_t kHeader = 16, kMd5Chunk = 40, kTransformHeader = 12;
  uint64_t transformSize = kTransformHeader + uint64_t(transform.size());
  // Summed in 64 bits so that the total cannot wrap before it is compared with the 32-bit limit.
  // Each chunk size counts the chunk's own header.
  uint64_t total = kHeader + kMd5Chunk + transformSize;
  if (total > UINT32_MAX || sourceSize > UINT32_MAX || targetSize > UINT32_MAX)
    return Refuse(error, "patch too large for its 32-bit size fields");

  uint8_t sourceMd5[16], targetMd5[16];
  Corvanta::Crypto::Md5Digest(sourceMd5, source, sourceSize);
  Corvanta::Crypto::Md5Digest(targetMd5, target, targetSize);

  Bytes p;
  p.reserve(size_t(total));
  PutText(p, "PTCH", 4);
  Put32(p, uint32_t(total));
  Put32(p, uint32_t(sourceSize));
  Put32(p, uint32_t(targetSize));
  PutText(p, "MD5_", 4);
  Put32(p, uint32_t(kMd5Chunk));
  p.insert(p.end(), sourceMd5, sourceMd5 + 16);
  p.insert(p.end(), targetMd5, targetMd5 + 16);
  PutText(p, "XFRM", 4);
  Put32(p, uint32_t(transformSize));
  PutText(p, type, 4);
  p.insert(p.end(), transform.begin(), transform.end());
  *out = std::move(p);
  return true;
}

}  // namespace

bool WriteBsdiff40(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                   std::string* error) {
  if (sourceSize > kMaxNumber || targetSize > kMaxNumber) return Refuse(error, "file too large for a bsdiff difference");
  size_t common = sourceSize < targetSize ? sourceSize : targetSize;
  // Three numbers of 4 bytes each, unlike the header, whose numbers fill 8-byte fields with a zero
  // high word. For 200 source and 230 target bytes the file is 32 + 12 + 200 + 30 = 274 bytes.
  size_t controlLength = targetSize ? 12 : 0;
  Bytes d;
  d.reserve(32 + controlLength + targetSize);
  PutText(d, "BSDIFF40", 8);
  PutNumber(d, int64_t(controlLength));
  Put32(d, 0);
  PutNumber(d, int64_t(common));
  Put32(d, 0);
  PutNumber(d, int64_t(targetSize));
  Put32(d, 0);
  if (targetSize) {
    PutNumber(d, int64_t(common));               // add: diff bytes over the common length
    PutNumber(d, int64_t(targetSize - common));  // copy: the rest from the extra block
    PutNumber(d, 0);                             // seek: nothing follows
  }
  // The subtraction wraps modulo 256, and adding the source byte again undoes it: 3 - 5 is stored
  // as 254, and 5 + 254 gives 3.
  for (size_t i = 0; i < common; ++i) d.push_back(static_cast<uint8_t>(target[i] - source[i]));
  d.insert(d.end(), target + common, target + targetSize);
  *out = std::move(d);
  return true;
}

Bytes PackBsd0(const Bytes& data) {
  Bytes out;
  Put32(out, uint32_t(data.size()));
  size_t at = 0;
  // Both branches take at least one byte, so the loop ends. The bytes 5 0 7 0 0 become 82 05 00 07
  // (three literals, the single zero among them) and 01 (two zeros), after the size 05 00 00 00.
  while (at < data.size()) {
    size_t run = 0;
    if (data[at] == 0) {
      while (at + run < data.size() && run < 128 && data[at + run] == 0) ++run;
      out.push_back(uint8_t(run - 1));
    } else {
      // A literal run ends before two zeros in a row, which pack smaller as a zero run.
      while (at + run < data.size() && run < 128 &&
             !(data[at + run] == 0 && at + run + 1 < data.size() && data[at + run + 1] == 0))
        ++run;
      out.push_back(uint8_t(0x80 | (run - 1)));
      out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + run));
    }
    at += run;
  }
  return out;
}

bool WriteBsdpPatch(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                    std::string* error) {
  Bytes difference;
  if (!WriteBsdiff40(source, sourceSize, target, targetSize, &difference, error)) return false;
  return WritePtch("BSDP", source, sourceSize, target, targetSize, difference, out, error);
}

bool WriteBsd0Patch(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                    std::string* error) {
  // The size limit of the difference also keeps its length, at most 44 bytes above the target's,
  // within the 32-bit size that PackBsd0 writes.
  Bytes difference;
  if (!WriteBsdiff40(source, sourceSize, target, targetSize, &difference, error)) return false;
  return WritePtch("BSD0", source, sourceSize, target, targetSize, PackBsd0(difference), out, error);
}

bool WriteCopyPatch(const uint8_t* source, size_t sourceSize, const uint8_t* target, size_t targetSize, Bytes* out,
                    std::string* error) {
  // No difference is made, so the 31-bit limit does not apply; WritePtch still holds the sizes to
  // 32 bits.
  return WritePtch("COPY", source, sourceSize, target, targetSize, Bytes(target, target + targetSize), out, error);
}

}  // namespace Corvanta::ArchiveTools
