// The archive header and the user-data header as bytes: reading every format version into the
// in-memory shape of version 3, and writing them back.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Format/ArchiveHeader.h"

namespace Corvanta::Varko {

enum HeaderStatus : uint32_t {
  kHeaderAccepted = 0,
  kHeaderNoSignature,  // the bytes do not begin with "VRK\x1A"
  kHeaderTooShort,     // fewer bytes than the header's version needs
  kHeaderBadSize,      // the header size does not suit the format version
  kHeaderBadMd5,       // version 3 or later: bytes 192-207 are not the MD5 of bytes 0-191
};

// Reads a header from `available` bytes. Version 2 is read as version 1 (its later fields are
// ignored); versions 0 and 1 get the derived fields of version 3; a version above 3 with at least
// 208 bytes is read like version 3 and keeps its number. *out is filled only when accepted.
HeaderStatus ParseArchiveHeader(const void* bytes, size_t available, ArchiveHeader* out);

// Whether bytes 192-207 hold the MD5 of bytes 0-191 (the caller has 208 bytes).
bool HeaderMd5Matches(const uint8_t* bytes);

// Writes the header with the size of its version (32, 44, 68, or 208 for 3 and later) into out
// (208 bytes of room), with that size in its header-size field and, from version 3 on, the MD5 of
// bytes 0-191. Returns the size written.
uint32_t SerializeArchiveHeader(const ArchiveHeader& header, uint8_t out[kHeaderSizeV3]);

// False unless the 12 bytes begin with "VRK\x1B".
bool ParseUserDataHeader(const void* bytes, size_t available, UserDataHeader* out);
void SerializeUserDataHeader(const UserDataHeader& header, uint8_t out[kUserDataHeaderSize]);

// 48-bit table positions of the classic tables.
inline uint64_t HashTablePosition(const ArchiveHeader& h) {
  return h.hashTablePos | (uint64_t{h.hashTablePosHi} << 32);
}
inline uint64_t BlockTablePosition(const ArchiveHeader& h) {
  return h.blockTablePos | (uint64_t{h.blockTablePosHi} << 32);
}

}  // namespace Corvanta::Varko
