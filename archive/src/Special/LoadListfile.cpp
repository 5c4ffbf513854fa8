#include <vector>

#include "Archive/Archive.h"
#include "Format/TableBounds.h"
#include "Special/OpenOwnFile.h"
#include "Special/SpecialFiles.h"
#include "Tables/Listfile.h"

namespace Corvanta::Varko {
namespace {
// The size comes from the archive: bounded before it is allocated, as the loader bounds HET and
// BET data (2^22 names of 64 bytes on average).
constexpr uint64_t kListfileLimit = kMaxExtendedTableData;
}  // namespace

ListfileLoad LoadArchiveListfile(NamePool* pool, Archive* archive) {
  ArchiveFileHandle* cell = nullptr;
  FileEntry entry;
  const OwnFile opened = OpenOwnFile(archive, "(listfile)", &cell, &entry);
  if (opened == OwnFile::kAbsent) return ListfileLoad::kAbsent;
  if (opened == OwnFile::kFailed) return ListfileLoad::kFailed;
  std::vector<uint8_t> text;
  const bool read = ReadWholeOwnFile(cell, kListfileLimit, &text);
  (void)SFileCloseFile(cell);  // read only: a close has nothing to lose
  if (!read) return ListfileLoad::kFailed;
  if (text.empty()) return ListfileLoad::kLoaded;
  return SetListfileText(pool, reinterpret_cast<const char*>(text.data()), text.size()) ? ListfileLoad::kLoaded
                                                                                         : ListfileLoad::kFailed;
}

}  // namespace Corvanta::Varko
