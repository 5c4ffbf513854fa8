// Locality of archived files: their extents, the bases of delta files, and the whole-file check
// that follows a delta file's chain of bases.
#include <atomic>
#include <cstring>
#include <set>
#include <string>

#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/Archive/Test/StorageTesting.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Delta/Delta.h"
#include "IO/IOHandle.h"
#include "Registry/Registry.h"

namespace Corvanta::Storage {
namespace {
std::atomic<Testing::BaseFinder> baseFinder{nullptr};

// The archive whose file holds an archive's bytes: a view's root archive.
const Varko::Archive* FileArchiveOf(const Varko::Archive* archive) {
  while (archive && archive->parentArchive) archive = archive->parentArchive;
  return archive;
}

// The core file of an archive and the file offset of its position 0.
File::Handle* CoreFileOf(const Varko::Archive* archive, uint64_t* base) {
  archive = FileArchiveOf(archive);
  if (!archive || !archive->io || !archive->io->io || !archive->io->io->coreFile) return nullptr;
  *base = archive->io->io->baseOffset;
  return archive->io->io->coreFile;
}

bool IsZeroKey(const uint8_t key[16]) {
  static const uint8_t zero[16] = {};
  return !key || std::memcmp(key, zero, 16) == 0;
}

// The file count of an archive: no chain of bases inside it can be longer.
size_t FileCountOf(ArchiveHandle handle) {
  Varko::ArchiveRef archive;
  if (!archive.Acquire(handle)) return 0;
  return archive->blockTable.size();
}
}  // namespace

bool GetArchivedFileExtent(ArchiveHandle handle, const char* name, const uint8_t key[16], uint32_t flags,
                           ArchivedFileExtent* out) {
  *out = ArchivedFileExtent{};
  if (!name) return false;
  ArchiveHandle found = 0;
  Varko::Archive* archive = nullptr;
  FileEntry entry{};
  if (!SFileGetFileEntry(handle, name, IsZeroKey(key) ? nullptr : key, flags, &found, &archive, &entry)) return false;
  if (!archive) return false;
  out->archive = found ? found : archive->handle;
  out->coreFile = CoreFileOf(archive, &out->base);
  out->entry = entry;
  (void)Varko::ReleaseArchivePtr(archive);  // a lookup's reference: nothing was changed through it
  return true;
}

int32_t FindBaseExtent(ArchivedFileExtent* extent, const char* name) {
  if (!(extent->entry.deltaFlag || (extent->entry.flags & kFileDelta))) return 0;
  ArchiveFileHandle* cell = nullptr;
  if (SFileOpenFileEx(extent->archive, name, extent->entry.md5, kOpenDeltaMetadata, &cell, nullptr, -1) !=
      kFileResultArchived) {
    if (cell) (void)SFileCloseFile(cell);  // opened for reading only
    return 2;
  }
  int32_t result = 2;
  const System_Varko::DeltaState* state = System_Varko::DeltaStateOf(cell->io);
  if (state && std::memcmp(state->sourceMD5, state->targetMD5, 16) != 0) {
    ArchivedFileExtent base;
    if (GetArchivedFileExtent(extent->archive, name, state->sourceMD5, kOpenBelow, &base)) {
      *extent = base;
      result = 1;
    }
  }
  (void)SFileCloseFile(cell);  // opened for reading only
  return result;
}

void DescribeOpenFile(ArchiveFileHandle* cell, ArchivedFileExtent* out) {
  *out = ArchivedFileExtent{};
  if (!cell || !cell->io) return;
  LocalityHelper::HSFileSource source(cell);
  out->archive = source.GetArchiveHandle();
  out->coreFile = source.GetArchiveCoreHandle(&out->base);
  if (!out->coreFile) out->coreFile = source.GetCoreHandle(&out->base);
  out->entry = cell->io->entry;
}

int32_t IsArchivedFileLocal(ArchiveHandle handle, const char* name) {
  static const uint8_t zero[16] = {};
  ArchivedFileExtent extent;
  if (!GetArchivedFileExtent(handle, name, zero, 0, &extent)) return -1;
  // A chain of bases is bounded: each base is found once, and no chain outgrows the files.
  const size_t limit = FileCountOf(extent.archive);
  std::set<std::string> seen;
  for (size_t links = 0;; ++links) {
    const uint64_t physical = GetRawDataPhysicalOffset(extent.entry.storedSize, extent.archive);
    if (!StreamingIsRangeLocal(extent.coreFile, extent.base + extent.entry.position, physical)) return 0;
    if (!(extent.entry.deltaFlag || (extent.entry.flags & kFileDelta))) return 1;
    const Testing::BaseFinder finder = baseFinder.load(std::memory_order_acquire);
    if ((finder ? finder(&extent, name) : FindBaseExtent(&extent, name)) != 1) return -1;
    const std::string key(reinterpret_cast<const char*>(extent.entry.md5), 16);
    if (!seen.insert(key + std::to_string(extent.archive)).second || links >= limit) return -1;
  }
}

uint64_t GetRawDataPhysicalOffset(uint64_t logical, ArchiveHandle handle) {
  Varko::ArchiveRef archive;
  if (!archive.Acquire(handle)) return logical;
  const Varko::Archive* root = FileArchiveOf(archive.get());
  const uint64_t chunk = root ? root->header.rawChunkSize : 0;
  if (chunk == 0 || logical == 0) return logical;
  const uint64_t chunks = (logical - 1) / chunk + 1;
  if (chunks > (~uint64_t(0) - logical) / 16) return ~uint64_t(0);
  return logical + chunks * 16;
}

}  // namespace Corvanta::Storage

namespace Corvanta::Storage::Testing {
void SetBaseFinder(BaseFinder finder) { baseFinder.store(finder, std::memory_order_release); }
}  // namespace Corvanta::Storage::Testing
