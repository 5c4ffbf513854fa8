// Writes, sizes and flushes through an archive file's IO handle cell, at positions as the cell
// counts them (archive positions once the base offset is set). Each answer is the stack's; a
// failure has been reported by the layer that failed.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

// Writes all `length` bytes (in pieces when they do not fit one request).
[[nodiscard]] bool WriteArchiveBytes(ArchiveFileHandle* cell, const void* data, uint64_t position, size_t length);
[[nodiscard]] bool SetArchiveFileSize(ArchiveFileHandle* cell, uint64_t size);
[[nodiscard]] bool FlushArchiveFile(ArchiveFileHandle* cell);

}  // namespace Corvanta::Varko
