// The table steps of the write-back. Each places its table at the used end (giving back what a
// compressed table leaves unused), writes it through the archive's file and records position,
// size and MD5 in the in-memory header; a failure prints its line and answers false.
#pragma once

namespace Corvanta::Varko {

struct Archive;

// The HET and BET tables (format version 2 and later), built from the block list and the listfile
// text that was just written.
[[nodiscard]] bool WriteArchiveChangesNew(Archive* archive, const char* listfileText, size_t listfileLength);
[[nodiscard]] bool WriteHashTable(Archive* archive);
// *needsHiBlock: a block lies at 4 GiB or beyond.
[[nodiscard]] bool WriteBlockTable(Archive* archive, bool* needsHiBlock);
[[nodiscard]] bool WriteHiBlockTable(Archive* archive);

}  // namespace Corvanta::Varko
