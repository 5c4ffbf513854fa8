// Locality questions about archives and their IO handles, answered through StreamingIsRangeLocal.
#include <algorithm>

#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "IO/IOHandle.h"
#include "Registry/Registry.h"

namespace Corvanta::Storage {
namespace {
// The core file that holds a handle's stored bytes and the file offset of archive position 0 in
// it: a disk file's own, an archived file's owner archive's.
struct StoredIn {
  File::Handle* file = nullptr;
  uint64_t base = 0;
};

StoredIn StoredInOf(const System_Varko::IOHandle* handle) {
  if (handle->coreFile) return {handle->coreFile, handle->baseOffset};
  const Varko::Archive* owner = handle->archive;
  if (owner && owner->io && owner->io->io && owner->io->io->coreFile)
    return {owner->io->io->coreFile, owner->io->io->baseOffset};
  return {};
}

// Span requests carry 32-bit lengths.
constexpr uint64_t kSpanPiece = 0x80000000;
}  // namespace

int32_t IsArchivedFileLocal(ArchiveHandle handle, const char* name) {
  if (!name) return -1;
  Varko::ArchiveRef archive;
  if (!archive.Acquire(handle)) return -1;
  if (!StreamingIsOn()) return 1;
  // An archive whose file is not streamed holds every extent of every file.
  if (archive->io && archive->io->io && !IsStreamedFile(StoredInOf(archive->io->io).file)) return 1;
  // A streamed archive (or the loose files of a directory archive) needs the file's stored extents
  // walked, which the archived-file lookup provides; until then the file counts as not walkable.
  return -1;
}

uint64_t GetRawDataPhysicalOffset(uint64_t logical, ArchiveHandle handle) {
  Varko::ArchiveRef archive;
  if (!archive.Acquire(handle)) return logical;
  const uint64_t chunk = archive->header.rawChunkSize;
  if (chunk == 0) return logical;
  const uint64_t chunks = logical / chunk + (logical % chunk != 0);
  if (chunks > (~uint64_t(0) - logical) / 16) return ~uint64_t(0);
  return logical + chunks * 16;
}

bool IsLogicalLocalHelper::IsLocal(uint64_t offset, uint64_t length) {
  if (!StreamingIsOn() || length == 0) return true;
  ArchiveFileHandle* cell = source_.Cell();
  if (!cell || !cell->io) return false;
  const StoredIn stored = StoredInOf(cell->io);
  if (!IsStreamedFile(stored.file)) return true;
  const uint64_t size = System_Varko::IOHandleGetSize(cell);
  if (size == ~uint64_t(0)) return false;  // the size is unknown, and so is the answer
  if (offset >= size || (offset == 0 && length >= size)) return true;
  const uint64_t end = offset + std::min(length, size - offset);
  for (uint64_t at = offset; at < end;) {
    uint64_t spanOffset = at;
    uint32_t spanLength = uint32_t(std::min(end - at, kSpanPiece));
    at += spanLength;
    // The span is counted in archive positions, which the file's base offset turns into file ones.
    if (!System_Varko::IOHandleGetPhysicalSpan(cell, &spanOffset, &spanLength, 0)) return false;
    if (!StreamingIsRangeLocal(stored.file, stored.base + spanOffset, spanLength)) return false;
  }
  return true;
}

}  // namespace Corvanta::Storage
