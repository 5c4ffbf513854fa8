// The raw-chunk MD5 layer: every byte of an archived file's stored data checked against the MD5
// of its raw chunk before the file's IO handler sees it, and the digests of a file being written.
//
// In an archive with a raw chunk size K, a file whose stored data starts at position P and is S
// bytes long is followed at P + S by one 16-byte MD5 per started chunk of K bytes. The checks live
// on an inner handle (R) between the file's IO handler and the archive's own handle: the file's
// handler reads and writes through R, and R's own base handler reaches the archive. R belongs to
// the file's handler (its source reference); its last release writes the digest table of a file
// being written. Raw-chunk files stop short of 2 GiB: the format counts their chunks in signed 32
// bits, so larger ones are refused at open and a write never grows a file past the limit. R takes
// no lock: it is used by the thread that uses its file.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/ByteBuffer.h"
#include "IO/IOHandle.h"

namespace System_Varko {

// Read-request flag: the bytes as stored, without the check.
constexpr uint32_t kRawMD5ReadUnchecked = 0x1;

// The layer's state of one raw-MD5 handle (IOHandle::rawMD5State).
struct RawMD5State {
  Corvanta::Util::ByteBuffer digests;  // 16 bytes per chunk; empty until first loaded
  Corvanta::Util::ByteBuffer scratch;  // two chunk slots for the partial chunks at a transfer's ends
  uint8_t* buffer = nullptr;           // the current request's data
  uint32_t length = 0;
  uint32_t chunkSize = 0;              // K
  uint64_t storedSize = 0;             // S; grows as a new file is written
  uint64_t chunkCount = 0;             // chunks of S
  uint64_t filePosition = 0;           // P; kNoBasePosition while a new file has no space
  bool headPartial = false;            // the transfer starts inside a chunk
  bool tailPartial = false;            // it ends inside a chunk, before S
  bool inLastChunk = false;            // it reaches into a short last chunk
  IOHandle* handle = nullptr;          // the raw-MD5 handle
  bool writeMode = false;              // opened for writing (read-write or in place)
  uint64_t written = 0;                // bytes of the file written through the handle (from P)
  std::string name;                    // the file's name: the handle's name points here
};

const IOLayer* RawMD5LayerTable();

// A new raw-MD5 handle for the archived file (stack 0x4000: default, offset and raw-MD5 layers),
// made from the file's entry with chunk size K; *out holds its one reference. False (nothing made)
// when the chunk size is 0 or memory is exhausted.
[[nodiscard]] bool OpenRawMD5IO(IOHandle* file, uint32_t chunkSize, uint32_t openFlags, ArchiveFileHandle** out);

// A writer that has just taken its space tells the raw-MD5 handle it writes through where the
// file's stored data starts. Nothing happens when the source is not a raw-MD5 handle (or null).
void UpdateRawMD5FilePosition(IOHandle* source, uint64_t position);

// The largest stored size of a file in an archive with raw chunks.
constexpr uint64_t kRawChunkSizeLimit = 0x7FFFFFFF;

// The chunks of S bytes with chunk size K (0 for either 0).
constexpr uint64_t RawChunkCount(uint64_t storedSize, uint32_t chunkSize) {
  return chunkSize && storedSize ? (storedSize - 1) / chunkSize + 1 : 0;
}

}  // namespace System_Varko
