// Shared internals of the raw-MD5 layer: the transfer classification, the raw transfers through
// the handle's own base handler, and the validated read and write.
#pragma once
#include <cstdint>

#include "Handlers/IOHandler.h"
#include "RawMD5/RawMD5.h"

namespace System_Varko::RawMD5 {

inline RawMD5State* StateOf(IOHandle* handle) { return static_cast<RawMD5State*>(handle->rawMD5State); }

// How a transfer meets the chunks: the whole file, one chunk partly, or a span of chunks (whole
// chunks in the caller's buffer, partial ones at the ends).
enum Mode : int { kWholeFile = 0, kOneChunk = 1, kSpan = 2 };

// The length of chunk c: K, the last one what is left of S.
uint32_t ChunkLength(const RawMD5State* state, uint64_t chunk);
// Makes sure the scratch holds `slots` chunk slots of SlotSize bytes each; false without memory.
[[nodiscard]] bool EnsureScratch(RawMD5State* state, uint32_t slots);
// The room of one scratch slot: K, or S when that is smaller.
uint64_t SlotSize(const RawMD5State* state);

// The stored bytes at a position relative to P, through the handle's base handler (pieces of any
// size). False when the handle has no handler, the file no position, or a piece fails.
[[nodiscard]] bool ReadStored(RawMD5State* state, void* buffer, uint64_t relative, uint64_t length);
[[nodiscard]] bool WriteStored(RawMD5State* state, const void* buffer, uint64_t relative, uint64_t length);

// Checks a chunk against the digest table, offering a mismatch to the error handler up to three
// times. *repaired is set when the handler answered that it read the data again.
[[nodiscard]] bool ValidateBlock(RawMD5State* state, uint8_t* data, uint64_t chunk, uint32_t length, bool* repaired);
// Loads the digest table on first need; false when it lies past the archive's end or cannot be read.
[[nodiscard]] bool InitializeMD5Buffer(RawMD5State* state);

// The read and write slots' work at an archive position (not relative to P).
[[nodiscard]] bool ValidateRead(RawMD5State* state, void* buffer, uint64_t offset, uint32_t length);
[[nodiscard]] bool ValidatedWrite(RawMD5State* state, const void* buffer, uint64_t offset, uint32_t length);

}  // namespace System_Varko::RawMD5
