// Applies the transform of an "XFRM" chunk.
#include <Corvanta/ByteOrder.h>
#include <Corvanta/ByteBuffer.h>
#include <Corvanta/Error.h>
#include <Corvanta/Archive/Patch.h>

#include <cstring>

namespace Corvanta::Patch {
namespace {

// Runs one transform chunk: the size and type come from its header, and the type picks a bsdiff
// replay, an unpack followed by that replay, or a plain copy of the source. Bad chunk sizes,
// unknown types and copies of unequal size end in the error report here. A failed unpack or replay
// just returns false, with no report from this code.
bool ReportApplyError(uint32_t type, size_t dataSize, size_t targetSize, size_t sourceSize) {
  return Error::Fail(Error::kArchiveFileInvalid, Error::kCategoryArchive,
                     "%s - apply patch error %u %llu %llu %llu", "ApplyTransform", type,
                     static_cast<unsigned long long>(dataSize), static_cast<unsigned long long>(targetSize),
                     static_cast<unsigned long long>(sourceSize));
}

}  // namespace

bool ApplyTransform(const uint8_t* chunk, size_t chunkAvailable, uint8_t* target, size_t targetSize,
                    const uint8_t* source, size_t sourceSize) {
  if (!chunk || chunkAvailable < kTransformHeaderSize) return ReportApplyError(0, 0, targetSize, sourceSize);
  uint32_t chunkSize = ByteOrder::LoadLe32(chunk + 4);
  uint32_t type = ByteOrder::LoadLe32(chunk + 8);
  // The lower bound keeps the subtraction for dataSize from wrapping; the upper one keeps the data
  // inside the bytes the caller has.
  if (chunkSize < kTransformHeaderSize || chunkSize > chunkAvailable) {
    return ReportApplyError(type, chunkSize, targetSize, sourceSize);
  }
  const uint8_t* data = chunk + kTransformHeaderSize;
  size_t dataSize = chunkSize - kTransformHeaderSize;

  switch (type) {
    case kTransformPackedBsdiff: {
      Util::ByteBuffer unpacked;
      // The adjustment is 0 because the size field here counts only the unpacked data; a legacy
      // patch passes its header size instead.
      return UnpackBsd0(data, dataSize, 0, &unpacked) &&
             ApplyBsdiff40(unpacked.bytes, unpacked.size, target, targetSize, source, sourceSize);
    }
    case kTransformBsdiff:
      return ApplyBsdiff40(data, dataSize, target, targetSize, source, sourceSize);
    case kTransformCopy:
      if (targetSize != sourceSize) break;
      // The bytes come from the source, not from the chunk, and memmove allows the two buffers to
      // overlap.
      if (targetSize) std::memmove(target, source, targetSize);
      return true;
    case kTransformCoup:
      return false;
    default:
      break;
  }
  return ReportApplyError(type, dataSize, targetSize, sourceSize);
}

}  // namespace Corvanta::Patch
