// Patch files: the chunked "PTCH" format ("v2patch") and the older fixed-header format ("legacy"),
// their transforms ("COPY", "BSDP", "BSD0", "COUP", "CPOG") and the bsdiff variant behind "BSDP".
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvanta::Util {
struct ByteBuffer;
}

namespace Corvanta::Patch {

// Four-character codes: the four characters in reading order, compared as one little-endian word.
constexpr uint32_t MakeFourCC(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}
constexpr uint32_t kFourCCPatch = MakeFourCC("PTCH");
constexpr uint32_t kFourCCMd5 = MakeFourCC("MD5_");
constexpr uint32_t kFourCCTransform = MakeFourCC("XFRM");
constexpr uint32_t kTransformCopy = MakeFourCC("COPY");
constexpr uint32_t kTransformBsdiff = MakeFourCC("BSDP");
constexpr uint32_t kTransformPackedBsdiff = MakeFourCC("BSD0");
constexpr uint32_t kTransformCoup = MakeFourCC("COUP");
constexpr uint32_t kTransformCpog = MakeFourCC("CPOG");

// Fixed sizes of the formats.
constexpr size_t kPatchHeaderSize = 16;     // "PTCH", patch size, source size, target size
constexpr size_t kMd5ChunkSize = 40;        // "MD5_", size, source MD5, target MD5
constexpr size_t kTransformHeaderSize = 12; // "XFRM", size, transform type
constexpr size_t kLegacyHeaderSize = 24;

// Where bytes beyond the ones held in memory come from.
class IStream {
 public:
  virtual ~IStream() = default;
  // False when the bytes cannot be had; the destination is then not to be used.
  [[nodiscard]] virtual bool Read(uint64_t offset, void* destination, size_t count) = 0;
};

// The source of a patch held wholly in memory: it has nothing further to give.
class NullStream final : public IStream {
 public:
  bool Read(uint64_t, void*, size_t) override { return false; }
};
IStream* GetNullStream();

struct PatchStream {
  size_t available = 0;   // bytes at `data`
  const uint8_t* data = nullptr;
  size_t total = 0;       // size of the whole patch
  uint8_t ownsData = 0;   // `data` was allocated by the stream
  IStream* source = nullptr;

  PatchStream() = default;
  PatchStream(const PatchStream&) = delete;
  PatchStream& operator=(const PatchStream&) = delete;
  ~PatchStream();

  // The bytes [offset, offset + count) when they are all held in memory, else null.
  const uint8_t* Pointer(uint64_t offset, size_t count) const;
  // Copies bytes from memory and, beyond the available ones, from the source.
  [[nodiscard]] bool Read(uint64_t offset, void* destination, size_t count) const;
  // Makes every byte of the patch available in memory.
  [[nodiscard]] bool LoadAll();
};

struct ChunkHeader {
  uint32_t fourCC;
  uint32_t size;  // counting the 8 header bytes
};

class Patch {
 public:
  virtual ~Patch();
  virtual uint32_t GetSourceSize() const = 0;
  virtual uint32_t GetTargetSize() const = 0;
  virtual uint32_t GetTransformType() const = 0;
  virtual const char* GetTypeName() const = 0;
  virtual const uint8_t* GetTransformData(size_t* size) const = 0;
  virtual uint64_t GetTransformOffset() const = 0;
  [[nodiscard]] virtual bool Apply(const uint8_t* source, size_t sourceSize, uint8_t* target, size_t targetSize) = 0;
  [[nodiscard]] virtual bool VerifySource(const uint8_t* source, size_t sourceSize, std::string* errorText) const = 0;

 protected:
  explicit Patch(PatchStream* stream) : stream_(stream) {}
  Patch(const Patch&) = delete;
  Patch& operator=(const Patch&) = delete;
  PatchStream* stream_;  // owned
};

class V2Patch final : public Patch {
 public:
  // The three pointers lie in the stream's data; the transform chunk's size is already checked.
  V2Patch(PatchStream* stream, const uint8_t* header, const uint8_t* md5Chunk, const uint8_t* transformChunk,
          uint64_t transformChunkOffset);
  uint32_t GetSourceSize() const override;
  uint32_t GetTargetSize() const override;
  uint32_t GetTransformType() const override;
  const char* GetTypeName() const override { return "v2patch"; }
  const uint8_t* GetTransformData(size_t* size) const override;
  uint64_t GetTransformOffset() const override { return transformOffset_; }
  bool Apply(const uint8_t* source, size_t sourceSize, uint8_t* target, size_t targetSize) override;
  bool VerifySource(const uint8_t* source, size_t sourceSize, std::string* errorText) const override;

 private:
  const uint8_t* header_;
  const uint8_t* md5Chunk_;
  const uint8_t* transformChunk_;
  uint64_t transformOffset_;  // the transform chunk's offset + 12
};

class LegacyPatch final : public Patch {
 public:
  // Type bits of the header's transform byte.
  enum TypeFlag : uint8_t { kCopy = 1, kBsdiff = 2, kPackedBsdiff = 4, kCpog = 16, kCoup = 32 };
  LegacyPatch(PatchStream* stream, uint8_t typeFlag, uint32_t sourceCrc, uint32_t sourceSize, uint32_t targetSize);
  uint32_t GetSourceSize() const override { return sourceSize_; }
  uint32_t GetTargetSize() const override { return targetSize_; }
  uint32_t GetTransformType() const override { return transformType_; }
  const char* GetTypeName() const override { return "legacy"; }
  const uint8_t* GetTransformData(size_t* size) const override;
  uint64_t GetTransformOffset() const override { return kLegacyHeaderSize; }
  bool Apply(const uint8_t* source, size_t sourceSize, uint8_t* target, size_t targetSize) override;
  bool VerifySource(const uint8_t* source, size_t sourceSize, std::string* errorText) const override;

 private:
  uint8_t typeFlag_;
  uint32_t transformType_;
  uint32_t sourceCrc_;
  uint32_t sourceSize_;
  uint32_t targetSize_;
};

// Parses a patch; takes ownership of the stream (freed when the parse fails). The error text, when
// asked for, tells why the data is no patch.
[[nodiscard]] Patch* Parse(PatchStream* stream, std::string* errorText = nullptr);
// The caller keeps `data` alive as long as the patch object; the object does not own it.
[[nodiscard]] Patch* OpenFromMemory(const void* data, size_t size, std::string* errorText = nullptr);
// Parses, applies and deletes; the source is not verified.
[[nodiscard]] bool ApplyFromMemory(const void* patch, size_t patchSize, uint8_t* target, size_t targetSize, const uint8_t* source,
                     size_t sourceSize);

// `chunk` points at an "XFRM" chunk with `chunkAvailable` bytes from there to the end of the patch.
[[nodiscard]] bool ApplyTransform(const uint8_t* chunk, size_t chunkAvailable, uint8_t* target, size_t targetSize,
                    const uint8_t* source, size_t sourceSize);
[[nodiscard]] bool ApplyBsdiff40(const uint8_t* difference, size_t size, uint8_t* target, size_t targetSize, const uint8_t* source,
                   size_t sourceSize);
// Unpacks "BSD0" data; the size field holds the unpacked size + headerAdjustment (24 in legacy
// patches). Bytes that the runs do not reach are zero.
[[nodiscard]] bool UnpackBsd0(const uint8_t* packed, size_t size, uint32_t headerAdjustment, Util::ByteBuffer* unpacked);

// Chunk search from *offset: follows the size fields (the "PTCH" header counts 16 bytes) until the
// wanted chunk; *offset then points at it. Fails for a header outside the data or a size of 0.
[[nodiscard]] bool FindChunk(const PatchStream& stream, uint32_t fourCC, uint64_t* offset, ChunkHeader* header);
[[nodiscard]] bool FindChunk(const void* data, size_t size, uint32_t fourCC, uint64_t* offset, ChunkHeader* header);
// For other readers (the archive's IO stack): read(argument, offset, destination, count).
using ChunkReadFunction = bool (*)(void* argument, uint64_t offset, void* destination, size_t count);
[[nodiscard]] bool FindChunk(ChunkReadFunction read, void* argument, uint64_t size, uint32_t fourCC, uint64_t* offset,
               ChunkHeader* header);

}  // namespace Corvanta::Patch
