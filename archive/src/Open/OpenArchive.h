// Finding and taking an archive's header inside its file.
#pragma once
#include <cstdint>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

struct Archive;

// Searches the archive's file for its header (every 512 bytes unless flag 0x8; user-data headers
// lead on; with 0x20 the last archive of the file), checks it against the file's size, takes it
// and sets the file's base offset. With 0x800 the tables must load. False with the last error set.
[[nodiscard]] bool s_OpenArchive(Archive* archive, uint32_t flags, ArchiveHandle* out);

}  // namespace Corvanta::Varko
