// The enumerator calls and the base of every enumerator: its archive reference and its mask.
#include "Enumerators/Enumerator.h"

#include <cstring>
#include <new>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/String.h"
#include "Registry/Registry.h"

namespace Corvanta::Varko {

namespace {
constexpr size_t kMaskSize = 1024;
}

Enumerator::Enumerator(Archive* archive, uint32_t flags, const char* mask) : archive_(archive), flags_(flags) {
  SetMask(mask);
}

Enumerator::~Enumerator() {
  // An enumerator only reads its archive: a teardown its release runs has nothing of it to write.
  (void)ReleaseArchivePtr(archive_);
}

bool Enumerator::Reset(const char*) { return false; }

void Enumerator::SetMask(const char* text) {
  mask_.assign(text ? text : "", 0, text ? std::min(std::strlen(text), kMaskSize) : 0);
  for (char& c : mask_)
    if (c == '/') c = '\\';
  if (!mask_.empty() && mask_.back() != '\\') mask_ += '\\';
}

bool Enumerator::CopyRelative(const char* name, char* buffer, size_t size) const {
  const char* relative = name + std::min(std::strlen(name), mask_.size());
  const size_t length = std::strlen(relative);
  if (size) String::CopyBounded(buffer, relative, size);
  return length < size;
}

}  // namespace Corvanta::Varko

using namespace Corvanta::Varko;

bool SFileOpenArchiveEnumerator(ArchiveHandle handle, const char* mask, uint32_t flags, Enumerator** out) {
  if (!out) return FailQuiet(SFILE_ERROR_INVALID_PARAMETER);
  *out = nullptr;
  ArchiveRef archive;
  if (!archive.Acquire(handle)) return false;
  char full[kMaskSize];
  if (!SFileMakeFullPath(full, sizeof full, archive->viewSubPath.c_str(), mask ? mask : "")) return false;
  // A view lists its parent's names below its sub-path, relative to that sub-path.
  if (archive->IsView()) return SFileOpenArchiveEnumerator(archive->parent, full, flags, out);
  if (!(flags & (kEnumFiles | kEnumFolders)))
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileOpenArchiveEnumerator- SFILE_ERROR_INVALID_PARAMETER");
  Archive* owned = GetArchivePtr(handle, true);  // the enumerator's own reference
  if (!owned) return false;
  Enumerator* enumerator;
  if (owned->IsDirectoryArchive())
    enumerator = new (std::nothrow) OnDiskEnumerator(owned, flags, full);
  else if (flags & kEnumBlockOrder)
    enumerator = new (std::nothrow) VRKEnumeratorBlockOrder(owned, flags, full);
  else
    enumerator = new (std::nothrow) VRKEnumerator(owned, flags, full);
  if (!enumerator) {
    (void)ReleaseArchivePtr(owned);  // the holder above keeps the archive
    return Fail(SFILE_ERROR_INVALID_PARAMETER, "SFileOpenArchiveEnumerator - out of memory");
  }
  if (!enumerator->Start()) {
    delete enumerator;
    return false;
  }
  *out = enumerator;
  return true;
}

uint32_t SFileEnumeratorNext(Enumerator* enumerator, char* buffer, size_t size) {
  return enumerator ? enumerator->Next(buffer, size) : kEnumDone;
}

bool SFileCloseEnumerator(Enumerator* enumerator) {
  delete enumerator;
  return true;
}
