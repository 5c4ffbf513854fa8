// Delta files: an archived file (entry flag kFileDelta) stored as a patch against the older version
// of the same name in an archive further down. Its stored data is a 28-byte metadata block followed
// by the patch. MetadataLayer (0x200) reads the block and moves the handle to the delta stack (the
// same layers with DeltaLayer, 0x400, in its place); DeltaLayer opens the chain of older versions,
// applies the patches and answers reads from the result, and learns the patch of a delta file being
// written so that it can write the block when the file is closed.
//
// The delta state belongs to one handle and is not locked: a handle shared between threads needs
// the lock layer, which stays outermost when the handle changes stacks. The state owns the applied
// buffer and the cell of the source file.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Crypto.h"
#include "IO/IOHandle.h"

namespace System_Varko {

// The metadata block: {size 28, 0, 0 (anything else: corrupt), 0, u32 0x80000000, u32 delta size,
// MD5 of the patch data}, little-endian.
constexpr uint32_t kMetadataBlockSize = 28;
constexpr uint32_t kMetadataMarker = 0x80000000;
// At most this much of a delta file's stored data is read to find its block.
constexpr uint32_t kMetadataReadSize = 256;

struct DeltaState {
  uint32_t deltaSize;        // bytes of patch data; 0 when opened without a metadata block
  uint64_t targetSize;       // the patched result's size (the entry's file size at open)
  uint8_t written;           // a write of a delta file has passed down after its patch was learned
  uint8_t* appliedBuffer;    // the patched result for partial reads, or null
  uint32_t appliedSize;
  IOHandle* owner;
  ArchiveFileHandle* source;  // the older version, or null
  int64_t deltaPosition;     // of the metadata block; negative until a new delta file has space
  uint32_t patchSourceSize;  // from the "PTCH" header of a written patch
  uint32_t patchTargetSize;
  uint8_t sourceMD5[16];
  uint8_t targetMD5[16];
  uint8_t deltaMD5[16];      // of the patch data, from the metadata block
  // A delta file being written: the MD5 of the patch data as it passes (whatever checksums the
  // archive keeps), the bytes fed to it in order, and the bytes of patch data the space reserved
  // here holds (0: none reserved by this layer).
  Corvanta::Crypto::Md5Context patchMD5;
  uint64_t patchFed;
  bool patchOutOfOrder;
  uint64_t patchRoom;
};

inline DeltaState* DeltaStateOf(const IOHandle* handle) {
  return handle ? static_cast<DeltaState*>(handle->deltaState) : nullptr;
}

// Reads the metadata block of a handle on a metadata stack and moves the handle to its delta stack,
// opening the delta layer there; true at once for a handle whose stack has no metadata layer.
// Errors 104 (the block cannot be read), 131 (a corrupt block) and those of the delta open, after
// which the handle is left on the neutral stack (flag word 0) where every operation fails.
[[nodiscard]] bool ReadAndInitializeMetadata(IOHandle* handle);

// ---------------------------------------------------------------------------------------------
// Inside the delta layer

// The delta layer's open (delta_open): with the metadata block in the request's buffer, or without
// one for a new delta file.
bool DeltaOpen(IOLayer* self, IORequest* request);
// Frees the state with its applied buffer and its source's cell.
void FreeDeltaState(IOHandle* handle);

enum class ChainMode { kOpen, kRead };
// Learns the source and target MD5 from the patch, opens the older version and (kRead) moves every
// older delta file of the chain to its delta stack. The result is the handle's repairable flag.
[[nodiscard]] bool PrepareSourceChain(DeltaState* state, ChainMode mode);

// A read of the patched result: from the applied buffer, straight into the caller's buffer for a
// whole read, else through the applied buffer made for it.
[[nodiscard]] bool ReadPatched(DeltaState* state, IORequest* request);
// The patched result (targetSize bytes) applied level by level from the deepest source up.
[[nodiscard]] bool PatchIntoBuffer(DeltaState* state, uint8_t* output);

// Reads patch data (offsets after the metadata block) through the layers beneath the delta layer of
// the handle's stack; false when it has none or fewer bytes come back.
[[nodiscard]] bool ReadBeneathDelta(IOHandle* handle, uint64_t offset, void* buffer, uint32_t length);

// The first write of a delta file: the patch's sizes and MD5s from its "PTCH" and "MD5_" chunks,
// space for the block and the whole patch, and the entry moved behind the block.
[[nodiscard]] bool LearnWrittenPatch(DeltaState* state, const IORequest* request);
// At close: the metadata block written and the entry rewritten for the patched result; a file whose
// writing failed gives its space back as a free area instead. `self` reaches the layers beneath.
[[nodiscard]] bool FinishWrittenDelta(IOLayer* self, DeltaState* state);

// Whether a 16-byte digest is all zero.
bool IsZeroMD5(const uint8_t md5[16]);

}  // namespace System_Varko
