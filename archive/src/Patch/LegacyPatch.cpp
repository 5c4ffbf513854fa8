// Legacy patch: a 24-byte header (CRC-32 and sizes) and the transform data to the end of the file.
#include <Corvanta/ByteBuffer.h>
#include <Corvanta/Archive/Patch.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace Corvanta::Patch {
namespace {

// Applies and checks patches whose header gives a type flag, the source's CRC-32 and both sizes.
// Apply compares the source's size and CRC before it touches the target, then replays bsdiff data
// or copies the patch's own bytes. The data is loaded into memory on first need, and the pointer
// to it belongs to the stream. The transform type derived here is for callers to ask about; Apply
// itself branches on the raw flag.
uint32_t TransformFor(uint8_t flag) {
  switch (flag) {
    case LegacyPatch::kCopy: return kTransformCopy;
    case LegacyPatch::kBsdiff: return kTransformBsdiff;
    case LegacyPatch::kPackedBsdiff: return kTransformPackedBsdiff;
    case LegacyPatch::kCpog: return kTransformCpog;
    case LegacyPatch::kCoup: return kTransformCoup;
    default: return 0;
  }
}

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  return static_cast<uint32_t>(crc32_z(0, size ? bytes : Z_NULL, size));
}

}  // namespace

LegacyPatch::LegacyPatch(PatchStream* stream, uint8_t typeFlag, uint32_t sourceCrc, uint32_t sourceSize,
                         uint32_t targetSize)
    : Patch(stream),
      typeFlag_(typeFlag),
      transformType_(TransformFor(typeFlag)),
      sourceCrc_(sourceCrc),
      sourceSize_(sourceSize),
      targetSize_(targetSize) {}

const uint8_t* LegacyPatch::GetTransformData(size_t* size) const {
  if (!stream_->LoadAll()) {
    *size = 0;
    return nullptr;
  }
  *size = stream_->total - kLegacyHeaderSize;
  return stream_->data + kLegacyHeaderSize;
}

bool LegacyPatch::Apply(const uint8_t* source, size_t sourceSize, uint8_t* target, size_t targetSize) {
  // The target buffer may be larger than the header says, but for bsdiff data it must equal the
  // size stored there.
  if (targetSize_ > targetSize || sourceSize_ != sourceSize) return false;
  if (Crc32(source, sourceSize) != sourceCrc_) return false;
  switch (typeFlag_) {
    case kBsdiff:
    case kPackedBsdiff: {
      size_t size;
      const uint8_t* data = GetTransformData(&size);
      if (!data) return false;
      if (typeFlag_ == kBsdiff) return ApplyBsdiff40(data, size, target, targetSize, source, sourceSize);
      Util::ByteBuffer unpacked;
      // The packed size field counts the legacy header too: with a 24-byte header, a field of 1024
      // means at most 1000 unpacked bytes.
      return UnpackBsd0(data, size, kLegacyHeaderSize, &unpacked) &&
             ApplyBsdiff40(unpacked.bytes, unpacked.size, target, targetSize, source, sourceSize);
    }
    case kCopy:
    case kCpog: {
      size_t size;
      const uint8_t* data = GetTransformData(&size);
      // The data must be the whole target its header names (which fits the buffer, see above):
      // a shorter copy would leave bytes of the target unwritten.
      if (!data || size != targetSize_) return false;
      if (size) std::memmove(target, data, size);
      return true;
    }
    // The kCoup flag passes the parser but ends here.
    default:
      return false;
  }
}

// Compares the CRC alone, not the size, and leaves errorText untouched on a match.
bool LegacyPatch::VerifySource(const uint8_t* source, size_t sourceSize, std::string* errorText) const {
  uint32_t actual = Crc32(source, sourceSize);
  if (actual == sourceCrc_) return true;
  if (errorText) {
    char text[64];
    std::snprintf(text, sizeof text, "(CRC mismatch: expected 0x%08x, actual 0x%08x.)", sourceCrc_, actual);
    *errorText = text;
  }
  return false;
}

}  // namespace Corvanta::Patch
