// Opening one of the archive's own entries by name, in this archive only.
#pragma once
#include <cstdint>

#include <vector>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

struct Archive;

enum class OwnFile { kOpened, kAbsent, kFailed };

// Absent: no entry, or a delete marker. *entry receives the entry.
OwnFile OpenOwnFile(Archive* archive, const char* name, ArchiveFileHandle** out, FileEntry* entry);

// Reads the whole open file into `bytes` (sized to it); false on a failed or short read or a file
// larger than `limit`.
[[nodiscard]] bool ReadWholeOwnFile(ArchiveFileHandle* cell, uint64_t limit, std::vector<uint8_t>* bytes);

}  // namespace Corvanta::Varko
