// The small archive-level calls: names, checksum flags, compression list, creation defaults.
#include <cstring>
#include <string>

#include "Archive/Errors.h"
#include "Registry/Registry.h"

using namespace Corvanta::Varko;

namespace {
// The whole text into the buffer, or an empty buffer and false: a cut path would name another file.
bool CopyName(const char* caller, const std::string& text, char* buffer, size_t size) {
  // Equality is refused too, as the terminator needs a byte: 8 characters need a size of 9.
  // Writing buffer[0] relies on size being nonzero, which both callers check first.
  if (text.size() >= size) {
    buffer[0] = '\0';
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "%s - %zu characters do not fit into %zu bytes", caller, text.size(),
                size);
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}
}  // namespace

bool SFileQueryArchiveName(ArchiveHandle handle, char* buffer, size_t size) {
  if (!buffer || size == 0)
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileQueryArchiveName - SFILE_ERROR_INVALID_PARAMETER");
  // Emptied before the handle is looked up, so that a failed acquire also leaves a terminated
  // string.
  buffer[0] = '\0';
  ArchiveRef archive;
  if (!archive.AcquireLocked(handle)) return false;
  return CopyName("SFileQueryArchiveName", archive->path, buffer, size);
}

bool SFileQueryArchiveFullName(ArchiveHandle handle, char* buffer, size_t size) {
  if (!buffer || size == 0)
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileQueryArchiveFullName - SFILE_ERROR_INVALID_PARAMETER");
  buffer[0] = '\0';
  ArchiveRef archive;
  if (!archive.AcquireLocked(handle)) return false;
  // The view test comes first because a view also has a path: path "a" with sub path "b" gives
  // "a#b". The name is built under the lock, which the holder took above.
  std::string name;
  if (archive->IsView())
    name = archive->path + "#" + archive->viewSubPath.str();
  else if (archive->path.empty())
    name = archive->viewSubPath.str();  // a directory archive: its directory
  else
    name = archive->path;
  return CopyName("SFileQueryArchiveFullName", name, buffer, size);
}

// When the handle cannot be acquired, *flags keeps the caller's value.
bool SFileGetChecksumFlags(ArchiveHandle handle, uint32_t* flags) {
  if (!flags) return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileGetChecksumFlags - SFILE_ERROR_INVALID_PARAMETER");
  ArchiveRef archive;
  if (!archive.AcquireLocked(handle)) return false;
  *flags = archive->checksumFlags;
  return true;
}

bool SFileSetChecksumFlags(ArchiveHandle handle, uint32_t flags) {
  ArchiveRef archive;
  if (!archive.AcquireLocked(handle)) return false;
  archive->checksumFlags = flags;
  return true;
}

// A count of 0 clears the list, and steps may then be null. With no return value, failures show
// only in the error record.
void SFileSetCompressionList(ArchiveHandle handle, uint32_t count, const uint16_t* steps) {
  if (count > 0 && !steps) {
    Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileSetCompressionList - SFILE_ERROR_INVALID_PARAMETER");
    return;
  }
  ArchiveRef archive;
  if (!archive.AcquireLocked(handle)) return;
  // Cleared only after both checks have passed, so a refused call keeps the old list.
  archive->compressionList.clear();
  // Each entry packs two bytes, the low one going first into the Step: 0x0210 becomes {0x10,
  // 0x02}.
  for (uint32_t i = 0; i < count; ++i)
    archive->compressionList.push_back(System_SComp::Step{uint8_t(steps[i] & 0xFF), uint8_t(steps[i] >> 8)});
}

void SFileInitCreateParams(SFileCreateParams* params) {
  if (!params) return;
  *params = SFileCreateParams{};
  // These follow the reset of the whole struct, which would otherwise wipe them.
  params->sectorSize = 16384;
  params->reserved2 = 1;
}

// The return value is true even for a handle that cannot be acquired; such a handle reports false
// through fileBacked, which may be null.
bool SFileArchiveIsFileBacked(ArchiveHandle handle, bool* fileBacked) {
  bool backed = false;
  ArchiveRef archive;
  if (archive.Acquire(handle)) backed = archive->io != nullptr;
  if (fileBacked) *fileBacked = backed;
  return true;
}
