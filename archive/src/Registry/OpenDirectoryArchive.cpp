// A plain directory opened as an archive: its files are the loose files below it.
#include <cstring>
#include <string>

#include "Archive/Errors.h"
#include "Corvanta/File.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {
namespace {
constexpr size_t kDirectoryPathLimit = 1024;
}  // namespace

bool OpenDirectoryArchive(const char* path, uint32_t priority, uint32_t flags, ArchiveHandle* out) {
  if (out) *out = 0;
  if (!path || !out) return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileOpenArchive - SFILE_ERROR_INVALID_PARAMETER");
  size_t length = std::strlen(path);
  if (length > kDirectoryPathLimit)
    return Fail(SFILE_ERROR_BAD_PATHNAME, "SFileOpenArchive - SFILE_ERROR_BAD_PATHNAME - %.200s...", path);
  std::string directory(path, length);
  for (char& c : directory)
    if (c == '/') c = '\\';
  if (!directory.empty() && directory.back() != '\\') directory += '\\';
  char absolute[kDirectoryPathLimit + 2];
  if (!File::GetAbsolutePath(directory.c_str(), absolute, sizeof absolute, false))
    return false;  // the file API has reported why

  // Filled before the claim: walkers of the slots may take a reference as soon as it is made.
  auto* archive = new Archive;
  archive->priority = priority;
  archive->flags = flags;
  archive->viewSubPath = absolute;
  if (!ClaimArchiveSlot(GetRegistry(), archive, nullptr, "SFileOpenArchive", path)) {
    delete archive;
    return false;
  }
  archive->openCount.fetch_add(1, std::memory_order_acq_rel);
  *out = archive->handle;
  return true;
}

}  // namespace Corvanta::Varko
