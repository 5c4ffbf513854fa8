// The name of an open file.
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/String.h"
#include "IO/IOHandle.h"

// Lends the handle's own name, or an empty string when there is none; the copying form succeeds
// even without a buffer.
const char* SFileGetFileName(ArchiveFileHandle* cell) {
  if (!cell || !cell->io || !cell->io->name) return "";
  return cell->io->name;
}

bool SFileCopyFileName(ArchiveFileHandle* cell, char* buffer, size_t size) {
  if (buffer && size) Corvanta::String::CopyBounded(buffer, SFileGetFileName(cell), size);
  return true;
}
