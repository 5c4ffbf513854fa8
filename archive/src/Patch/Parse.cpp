// Tells a chunked patch from a legacy one and builds the matching patch object.
#include <Corvanta/ByteOrder.h>
#include <Corvanta/Archive/Patch.h>

#include <new>

namespace Corvanta::Patch {
namespace {

// Turns a stream of patch bytes into a patch object, looking for a chunked patch first and falling
// back to the legacy header. Parse takes over the stream: a refusal deletes it here, and a success
// hands it to the patch, whose destructor deletes it. Callers must therefore not use or free the
// stream after the call.
Patch* Refuse(PatchStream* stream, std::string* errorText, const char* text) {
  if (errorText) *errorText = text;
  delete stream;
  return nullptr;
}

// Needs the stream fully in memory, since the patch keeps pointers into it.
Patch* ParseChunked(PatchStream* stream, uint64_t headerOffset, std::string* errorText) {
  uint64_t md5Offset = headerOffset;
  // FindChunk proves only that the eight header bytes fit, so Pointer checks the whole MD5 chunk.
  if (!FindChunk(*stream, kFourCCMd5, &md5Offset, nullptr) || !stream->Pointer(md5Offset, kMd5ChunkSize)) {
    return Refuse(stream, errorText, "New style patch - couldn't find MD5 chunk");
  }
  // The transform chunk usually follows the MD5 chunk; writers may also put it before.
  uint64_t transformOffset = md5Offset;
  ChunkHeader transform{};
  if (!FindChunk(*stream, kFourCCTransform, &transformOffset, &transform)) {
    // The failed search left the offset at the MD5 chunk, so it must go back to find a transform
    // that lies before it.
    transformOffset = headerOffset;
    if (!FindChunk(*stream, kFourCCTransform, &transformOffset, &transform)) {
      return Refuse(stream, errorText, "New style patch - couldn't find transform chunk");
    }
  }
  if (!stream->Pointer(transformOffset, kTransformHeaderSize)) {
    return Refuse(stream, errorText, "New style patch - couldn't find transform chunk");
  }
  // V2Patch subtracts the header size from this field without a check of its own. With 200 bytes
  // in total and the chunk at 60, the largest size accepted is 140.
  if (transform.size < kTransformHeaderSize || transform.size > stream->total - transformOffset) {
    return Refuse(stream, errorText, "New style patch - bad transform chunk size");
  }
  auto* patch = new (std::nothrow)
      V2Patch(stream, stream->Pointer(headerOffset, kPatchHeaderSize), stream->Pointer(md5Offset, kMd5ChunkSize),
              stream->Pointer(transformOffset, transform.size), transformOffset);
  // When the allocation fails no constructor has run, so the stream is still ours to delete.
  if (!patch) return Refuse(stream, errorText, "Out of memory");
  return patch;
}

Patch* ParseLegacy(PatchStream* stream, std::string* errorText) {
  uint8_t header[kLegacyHeaderSize];
  if (stream->total < kLegacyHeaderSize || !stream->Read(0, header, kLegacyHeaderSize)) {
    return Refuse(stream, errorText, "Failed to read old-style header - too short?");
  }
  // The first two bytes are a little-endian header size and must equal kLegacyHeaderSize.
  if ((header[0] | header[1] << 8) != int(kLegacyHeaderSize)) return Refuse(stream, errorText, "Old style patch - header size mismatch");
  if (header[2] != 4) return Refuse(stream, errorText, "Old style patch - version mismatch");
  uint8_t type = header[3];
  if (type != LegacyPatch::kCopy && type != LegacyPatch::kBsdiff && type != LegacyPatch::kPackedBsdiff &&
      type != LegacyPatch::kCpog && type != LegacyPatch::kCoup) {
    return Refuse(stream, errorText, "Old style patch - Invalid flag for transform type");
  }
  auto* patch = new (std::nothrow) LegacyPatch(stream, type, ByteOrder::LoadLe32(header + 4),
                                               ByteOrder::LoadLe32(header + 8), ByteOrder::LoadLe32(header + 12));
  if (!patch) return Refuse(stream, errorText, "Out of memory");
  return patch;
}

}  // namespace

Patch::~Patch() { delete stream_; }

Patch* Parse(PatchStream* stream, std::string* errorText) {
  if (!stream) return nullptr;
  uint64_t headerOffset = 0;
  // A legacy file goes through this search too, with its CRC read as a chunk size, before it falls
  // through to ParseLegacy.
  if (FindChunk(*stream, kFourCCPatch, &headerOffset, nullptr)) {
    // Chunk headers and transform data are used where they lie, so a patch whose bytes come
    // partly from its source is brought into memory first; the checks below then see all of it.
    if (!stream->LoadAll()) return Refuse(stream, errorText, "New style patch - couldn't read patch data");
    if (!stream->Pointer(headerOffset, kPatchHeaderSize)) return Refuse(stream, errorText, "Unknown patch type!");
    return ParseChunked(stream, headerOffset, errorText);
  }
  return ParseLegacy(stream, errorText);
}

// The stream points at the caller's bytes without copying them, so they must outlive the patch.
Patch* OpenFromMemory(const void* data, size_t size, std::string* errorText) {
  auto* stream = new (std::nothrow) PatchStream;
  if (!stream) return nullptr;
  stream->available = size;
  stream->data = static_cast<const uint8_t*>(data);
  stream->total = size;
  stream->source = GetNullStream();
  return Parse(stream, errorText);
}

bool ApplyFromMemory(const void* patchData, size_t patchSize, uint8_t* target, size_t targetSize,
                     const uint8_t* source, size_t sourceSize) {
  Patch* patch = OpenFromMemory(patchData, patchSize);
  if (!patch) return false;
  // The patch must live until this returns, as it owns the stream being read.
  bool applied = patch->Apply(source, sourceSize, target, targetSize);
  delete patch;
  return applied;
}

}  // namespace Corvanta::Patch
