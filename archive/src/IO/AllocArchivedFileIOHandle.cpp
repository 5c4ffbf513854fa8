// The one allocation of an archived file's handle: the handle, its name, its sector offset table,
// its IO handler and its error handler.
#include <cstddef>
#include <cstring>

#include "Archive/Archive.h"
#include "Corvanta/Memory.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {

constexpr size_t kAlign = alignof(std::max_align_t);

// Appends `size` bytes at an aligned offset; false when the total would not fit in memory.
bool Append(size_t* total, size_t size, size_t* offset) {
  const size_t at = (*total + kAlign - 1) & ~(kAlign - 1);
  if (at < *total || size > SIZE_MAX - at) return false;
  *offset = at;
  *total = at + size;
  return true;
}

// 32-bit entries of the sector offset table that get room in the allocation.
uint32_t TableEntries(const Corvanta::Varko::Archive* archive, const FileEntry* entry, uint32_t openFlags) {
  if (!entry || !(entry->flags & kFileCompressMask)) return 0;
  if (entry->flags & kFileSingleUnit) return 3;
  const uint32_t sectorSize = archive ? archive->sectorSize : 0;
  if (sectorSize == 0) return 0;  // no sectors to count: the table is made when it is needed
  // A sector table is addressed with 32 bits; a file size beyond that (a damaged entry) gets no
  // room here, and the reader refuses it when it loads the table.
  const uint64_t fileSize = entry->fileSize ? entry->fileSize : 1;
  const uint64_t entries = (fileSize - 1) / sectorSize + 3;
  if (entries > 0xFFFFFFFFu / 4) return 0;
  if (entries > 3 && (openFlags & kOpenArchivedNoTableRoom)) return 0;
  return uint32_t(entries);
}

}  // namespace

ArchivedFileIOLayout ArchivedFileIOLayoutOf(const char* name, const Corvanta::Varko::Archive* archive,
                                            const FileEntry* entry, uint32_t openFlags, size_t handlerSize,
                                            size_t errorHandlerSize) {
  ArchivedFileIOLayout layout{};
  layout.tableEntries = TableEntries(archive, entry, openFlags);
  size_t total = sizeof(IOHandle);
  const size_t nameSize = (name ? std::strlen(name) : 0) + 1;
  if (!Append(&total, nameSize, &layout.nameOffset) ||
      !Append(&total, size_t(layout.tableEntries) * 4, &layout.tableOffset) ||
      !Append(&total, handlerSize, &layout.handlerOffset) ||
      !Append(&total, errorHandlerSize, &layout.errorHandlerOffset))
    return ArchivedFileIOLayout{};
  layout.total = total;
  return layout;
}

IOHandle* AllocArchivedFileIOHandle(const char* name, const Corvanta::Varko::Archive* archive,
                                    const FileEntry* entry, uint32_t openFlags, size_t handlerSize,
                                    size_t errorHandlerSize, ArchivedFileIOLayout* layoutOut) {
  const ArchivedFileIOLayout layout =
      ArchivedFileIOLayoutOf(name, archive, entry, openFlags, handlerSize, errorHandlerSize);
  if (layoutOut) *layoutOut = layout;
  if (layout.total == 0) return nullptr;
  return PlaceIOHandle(
      Corvanta::Memory::Alloc(layout.total, Corvanta::Memory::kZeroFill, __FILE__, __LINE__, "IOHandle"));
}

}  // namespace System_Varko
