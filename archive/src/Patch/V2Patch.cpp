// Chunked patch: sizes in the "PTCH" header, source and target MD5 in "MD5_", the transform in "XFRM".
#include <Corvanta/ByteOrder.h>
#include <Corvanta/Crypto.h>
#include <Corvanta/Archive/Patch.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Corvanta::Patch {
namespace {

// Reads a chunked patch in place through pointers to its three chunks, which stay valid because
// the patch owns the stream behind them. The parser has already checked the chunk sizes, so the
// getters here do not check again. VerifySource compares the source's MD5 with the stored one;
// Apply does not call it, so callers who want that check must make it first.
void UpperHex(const uint8_t digest[16], char out[33]) {
  Crypto::DigestToHex(digest, 16, out);
  for (int i = 0; i < 32; ++i) out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[i])));
}

}  // namespace

// The stored offset is that of the transform data, past the chunk's header.
V2Patch::V2Patch(PatchStream* stream, const uint8_t* header, const uint8_t* md5Chunk, const uint8_t* transformChunk,
                 uint64_t transformChunkOffset)
    : Patch(stream),
      header_(header),
      md5Chunk_(md5Chunk),
      transformChunk_(transformChunk),
      transformOffset_(transformChunkOffset + kTransformHeaderSize) {}

uint32_t V2Patch::GetSourceSize() const { return ByteOrder::LoadLe32(header_ + 8); }
uint32_t V2Patch::GetTargetSize() const { return ByteOrder::LoadLe32(header_ + 12); }
uint32_t V2Patch::GetTransformType() const { return ByteOrder::LoadLe32(transformChunk_ + 8); }

const uint8_t* V2Patch::GetTransformData(size_t* size) const {
  *size = ByteOrder::LoadLe32(transformChunk_ + 4) - kTransformHeaderSize;
  return transformChunk_ + kTransformHeaderSize;
}

bool V2Patch::Apply(const uint8_t* source, size_t sourceSize, uint8_t* target, size_t targetSize) {
  // Taking the header size off again gives the chunk's start: a chunk at 60 in a 200-byte patch
  // has 140 bytes available.
  size_t chunkAvailable = stream_->total - (transformOffset_ - kTransformHeaderSize);
  return ApplyTransform(transformChunk_, chunkAvailable, target, targetSize, source, sourceSize);
}

bool V2Patch::VerifySource(const uint8_t* source, size_t sourceSize, std::string* errorText) const {
  uint8_t actual[16];
  Crypto::Md5Digest(actual, source, sourceSize);
  // The source digest follows the eight-byte chunk header.
  const uint8_t* expected = md5Chunk_ + 8;
  if (std::memcmp(actual, expected, 16) == 0) return true;
  if (errorText) {
    // Each hex buffer holds 32 digits and the closing zero.
    char expectedHex[33], actualHex[33], text[128];
    UpperHex(expected, expectedHex);
    UpperHex(actual, actualHex);
    std::snprintf(text, sizeof text, "(MD5 mismatch: expected 0x%s, actual 0x%s.)", expectedHex, actualHex);
    *errorText = text;
  }
  return false;
}

}  // namespace Corvanta::Patch
