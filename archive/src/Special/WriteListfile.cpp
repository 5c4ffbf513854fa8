/*
 * Turns the archive's name list into text and stores that text as a file created with its exact
 * size, so the text must be complete before WriteListfile is called.
 */
#include <algorithm>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Format/ArchiveHeader.h"
#include "Listfile/NameOrder.h"
#include "Special/SpecialFiles.h"

namespace Corvanta::Varko {

void BuildListfileText(const Archive* archive, std::string* text) {
  // Sorting a copy leaves the archive's own list in its order.
  std::vector<ListfileName> names = archive->nameList;
  std::sort(names.begin(), names.end(), ListfileNameLess);
  text->clear();
  for (const ListfileName& n : names) {
    if (!n.name || n.blockIndex == kHashEntryFree) continue;
    *text += n.name;
    *text += "\r\n";
  }
}

bool WriteListfile(Archive* archive, const std::string& text) {
  ArchiveFileHandle* cell = nullptr;
  // The size test runs first, so the 32-bit casts here and in the write cannot cut the length.
  if (text.size() > UINT32_MAX ||
      !SFileCreateFile(archive->handle, "(listfile)", uint32_t(text.size()), kFileCompress, &cell)) {
    PrintStderr("*** WriteArchiveChanges: creating listfile failed\n");
    return false;
  }
  // An empty text makes no write call but still creates and closes a file.
  if (!text.empty() && !SFileWriteFile(cell, text.data(), uint32_t(text.size()))) {
    PrintStderr("*** WriteArchiveChanges: writing listfile failed\n");
    (void)SFileAbortFile(cell);
    return false;
  }
  // A close that fails leaves the listfile unwritten: that is a failed write too.
  if (!SFileCloseFile(cell)) {
    PrintStderr("*** WriteArchiveChanges: writing listfile failed\n");
    return false;
  }
  return true;
}

}  // namespace Corvanta::Varko
