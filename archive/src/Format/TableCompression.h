// Compression of stored tables through the multi-method compressor: the writer uses one zlib
// step; the reader expands whatever method byte the stored table begins with.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Corvanta::Varko {

// The bytes compressed with one zlib step (mask 0x02, level 0), or unchanged when that is not
// smaller: a stored table as large as the full table counts as uncompressed. False when the
// compressor fails (it has reported why).
[[nodiscard]] bool CompressTable(const uint8_t* in, size_t size, std::vector<uint8_t>* out);

// Expands `storedSize` bytes into exactly `fullSize` bytes at out; false when the stored bytes are
// not a compressed block of that size (a stored size equal to fullSize is copied).
[[nodiscard]] bool DecompressTable(const uint8_t* in, size_t storedSize, uint8_t* out, size_t fullSize);

}  // namespace Corvanta::Varko
