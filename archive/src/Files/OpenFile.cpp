// Opening a name as an archived file or as the loose disk file that stands in for it.
#include <cstring>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Corvanta/Memory.h"
#include "Files/Files.h"
#include "IO/IOStack.h"
#include "Lookup/Lookup.h"
#include "Registry/Registry.h"
#include "Tables/Tables.h"

using namespace Corvanta::Varko;
namespace Error = Corvanta::Error;

// The block index is read as well as written: the caller's value goes into the lookup and the
// block found comes back, even when the open then fails.
uint32_t SFileOpenFileEx(ArchiveHandle handle, const char* name, const uint8_t* md5, uint32_t flags,
                         ArchiveFileHandle** out, uint32_t* blockIndex, int64_t requiredSize) {
  if (!out) {
    FailQuiet(SFILE_ERROR_INVALID_PARAMETER);
    return kFileResultFailed;
  }
  *out = nullptr;
  if (!name) name = "";
  // A disk file and nothing else (no archive, the whole name, no base-path fallback) is opened at
  // once, as an existing file, with no type query before it; when that fails the lookup below runs
  // and names the error as it always did.
  constexpr uint32_t kLooseModes = kOpenNoArchives | kOpenLooseWholeName | kOpenLooseFileName;
  // The comparison also requires kOpenLooseFileName to be clear; with that bit set the request
  // takes the ordinary lookup.
  if (handle == 0 && (flags & kLooseModes) == (kOpenNoArchives | kOpenLooseWholeName) && name[0]) {
    char path[kLoosePathSize];
    if (LooseWholeNamePath(name, path) && System_Varko::OpenExistingFileIO(path, flags, out)) {
      // A loose file has no block in a table, so the index is set to all ones.
      if (blockIndex) *blockIndex = ~0u;
      return kFileResultLoose;
    }
  }
  uint32_t block = blockIndex ? *blockIndex : ~0u;
  ArchiveHandle found = 0;
  Archive* archive = nullptr;
  char path[kLoosePathSize];
  const uint32_t lookup = GetFileBlockEntry(handle, name, md5, flags, &found, &archive, &block, path, requiredSize);
  if (blockIndex) *blockIndex = block;

  uint32_t code = 0;
  uint32_t result = kFileResultFailed;
  switch (lookup) {
    case kLookupArchived: {
      FileEntry entry;
      // The block must still exist. When none of the bits in 0x1FFF00 is set, the stored bytes
      // must also be as many as the file's: 100 stored for a size of 120 is refused before
      // anything is opened.
      if (!GetFileEntry(&entry, archive, block) || !(entry.flags & kFileExists) ||
          (!(entry.flags & 0x1FFF00) && entry.storedSize != entry.fileSize)) {
        code = SFILE_ERROR_FILE_INVALID;
      } else if (!OpenArchivedFile(name, found, archive, &entry, block, flags, out)) {
        code = Error::kArchiveIoFailed;
      } else {
        result = kFileResultArchived;
      }
      break;
    }
    // Both kinds are disk files at the path the lookup filled in, so both report as loose.
    case kLookupInDirectory:
    case kLookupLoose:
      if (!System_Varko::OpenFileIO(path, flags, nullptr, out))
        code = Error::kArchiveIoFailed;
      else
        result = kFileResultLoose;
      break;
    default:
      code = SFILE_ERROR_FILE_NOT_FOUND;
      break;
  }
  // The archive the lookup handed out is released whether or not the open succeeded. A failed
  // release turns a good open into a failure, but an earlier code is kept since it names the first
  // cause.
  if (archive && !ReleaseArchivePtr(archive) && code == 0) code = Error::kArchiveIoFailed;
  if (code == 0 && *out) return result;
  (void)System_Varko::ReleaseIOHandle(out);  // opened for reading only: nothing to lose
  SetLastError(code);
  // A nameless request sets the last error but leaves no record.
  if (name[0]) Record(code, "SFileOpenFileEx - %s", name);
  return kFileResultFailed;
}

uint32_t SFileOpenFile(ArchiveHandle handle, const char* name, uint32_t flags, ArchiveFileHandle** out) {
  return SFileOpenFileEx(handle, name, nullptr, flags, out, nullptr, -1);
}

// The caller gets the content followed by extraZeros zero bytes, and *size counts the content
// alone. Once the buffer pointer is accepted, a failure leaves *buffer null and *size 0.
bool SFileLoadWholeFile(ArchiveHandle handle, const char* name, void** buffer, uint64_t* size, uint32_t extraZeros,
                        uint32_t flags) {
  if (!buffer) return FailQuiet(SFILE_ERROR_INVALID_PARAMETER);
  *buffer = nullptr;
  if (size) *size = 0;
  ArchiveFileHandle* cell = nullptr;
  if (SFileOpenFile(handle, name, flags, &cell) == kFileResultFailed) return false;
  const uint64_t fileSize = SFileGetFileSize(cell);
  // All ones is the size query's failure value. The read below takes a 32-bit count, so a size of
  // 4294967296 or more is refused rather than cut short.
  if (fileSize == ~uint64_t(0) || fileSize > ~uint32_t(0) || fileSize + extraZeros > SIZE_MAX) {
    (void)SFileCloseFile(cell);  // read-only: its close loses nothing
    return Fail(SFILE_ERROR_FILE_INVALID, "SFileLoadWholeFile - size %llu cannot be loaded - %s",
                (unsigned long long)fileSize, name);
  }
  // SFileFreeBuffer gives it back.
  auto* bytes = static_cast<uint8_t*>(
      Corvanta::Memory::Alloc(size_t(fileSize + extraZeros) + 1, 0, __FILE__, __LINE__, "SFileLoadWholeFile"));
  // The request is one byte larger than content and zeros, so an empty file without extra zeros
  // still asks for 1 byte and gets a buffer.
  if (!bytes) {
    (void)SFileCloseFile(cell);  // read-only: its close loses nothing
    return Fail(SFILE_ERROR_FILE_INVALID, "SFileLoadWholeFile - out of memory - %s", name);
  }
  uint32_t count = 0;
  // An empty file is not read at all; for others a short count is a failure even when the read
  // reports success.
  const bool read = fileSize == 0 || (SFileReadFile(cell, bytes, uint32_t(fileSize), &count) && count == fileSize);
  const bool closed = SFileCloseFile(cell);
  // The close comes before this test so the handle is released on both outcomes, and a failed
  // close also discards the loaded bytes.
  if (!read || !closed) {
    Corvanta::Memory::Free(bytes);
    if (!read) Record(SFILE_ERROR_FILE_INVALID, "SFileLoadWholeFile - read %u of %llu bytes - %s", count,
                      (unsigned long long)fileSize, name);
    return false;
  }
  // With 10 bytes of content and extraZeros of 2, bytes 10 and 11 are cleared here; the thirteenth
  // byte allocated is not.
  std::memset(bytes + fileSize, 0, extraZeros);
  *buffer = bytes;
  if (size) *size = fileSize;
  return true;
}
