// Repairs of a damaged archive header or table section at open: the damaged range is fetched again
// through the streaming storage and read once more until it verifies.
#pragma once
#include <cstdint>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

// A header window (file offsets) whose header was refused: true when the window will be read
// afresh.
[[nodiscard]] bool HandleVRKHeaderError(ArchiveFileHandle* cell, uint64_t windowOffset, uint32_t windowLength);
// A version-3 header at `candidate` inside the window whose MD5 did not match: true once a re-read
// window holds a header there whose MD5 matches (at most three reads).
[[nodiscard]] bool HandleVRKHeaderV3Error(ArchiveFileHandle* cell, uint64_t candidate, uint64_t windowOffset,
                                          uint32_t windowLength);
// A table section (archive positions) whose MD5 is not `expected`: true once a re-read into buffer
// matches (at most three reads). The table loader's loadAndVerify hook.
[[nodiscard]] bool HandleLoadAndVerify(ArchiveFileHandle* cell, void* buffer, uint64_t position, uint32_t length,
                                       const uint8_t expected[16]);

}  // namespace Corvanta::Varko
