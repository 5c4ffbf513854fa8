// The locality of a logical range of an archived file: the decision, the logical helper's checks
// and the source over an open IO handle.
#include <algorithm>

#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "IO/IOHandle.h"
#include "Registry/Registry.h"

namespace Corvanta::Storage {
namespace {
constexpr uint64_t kDigestBytes = 16;

// The owner archive of a handle, as the archive whose file holds its bytes (a view's root).
const Varko::Archive* OwnerOf(ArchiveFileHandle* cell) {
  const Varko::Archive* archive = cell && cell->io ? cell->io->archive : nullptr;
  while (archive && archive->parentArchive) archive = archive->parentArchive;
  return archive;
}

// The digests of the chunks from the one that holds `offset` to the one that holds the range's
// last byte.
uint64_t DigestBytes(uint64_t offset, uint64_t length, uint64_t chunk) {
  if (chunk == 0 || length == 0) return 0;
  return ((offset + length - 1) / chunk - offset / chunk + 1) * kDigestBytes;
}
}  // namespace

bool LocalityHelper::HSFileSource::MapToPhysical(uint64_t* offset, uint64_t* length) {
  if (!cell_) return false;
  // Span requests count in 32 bits; a longer range is mapped by its first 4 GiB - 1 and its end.
  uint32_t spanLength = uint32_t(std::min<uint64_t>(*length, 0xFFFFFFFF));
  uint64_t spanOffset = *offset;
  if (!System_Varko::IOHandleGetPhysicalSpan(cell_, &spanOffset, &spanLength, uint8_t(spanFlag_))) return false;
  if (*length > 0xFFFFFFFF) {
    uint64_t tailOffset = *offset + *length - 1;
    uint32_t tailLength = 1;
    if (!System_Varko::IOHandleGetPhysicalSpan(cell_, &tailOffset, &tailLength, uint8_t(spanFlag_))) return false;
    *offset = spanOffset;
    *length = tailOffset + tailLength - spanOffset;
    return true;
  }
  *offset = spanOffset;
  *length = spanLength;  // a span of 2 GiB or more stays a length, never a huge one
  return true;
}

const char* LocalityHelper::HSFileSource::GetName() { return cell_ ? SFileGetFileName(cell_) : ""; }

ArchiveHandle LocalityHelper::HSFileSource::GetArchiveHandle() {
  if (!cell_ || !cell_->io) return 0;
  if (cell_->io->foundIn) return cell_->io->foundIn;
  return cell_->io->archive ? cell_->io->archive->handle : 0;
}

File::Handle* LocalityHelper::HSFileSource::GetArchiveCoreHandle(uint64_t* base) {
  const Varko::Archive* owner = OwnerOf(cell_);
  if (!owner || !owner->io || !owner->io->io || !owner->io->io->coreFile) return nullptr;
  *base = owner->io->io->baseOffset;
  return owner->io->io->coreFile;
}

File::Handle* LocalityHelper::HSFileSource::GetCoreHandle(uint64_t* base) {
  if (!cell_ || !cell_->io || !cell_->io->coreFile) return nullptr;
  *base = cell_->io->baseOffset;
  return cell_->io->coreFile;
}

uint32_t LocalityHelper::HSFileSource::GetRawChunkSize() {
  const Varko::Archive* owner = OwnerOf(cell_);
  return owner ? owner->header.rawChunkSize : 0;
}

LocalityHelper::LocalityHelper(std::unique_ptr<Source> source, const FileEntry& entry, uint64_t offset, uint64_t length)
    : source_(std::move(source)), entry_(entry), offset_(offset), length_(length) {}

bool LocalityHelper::IsLocal() {
  if (!source_) return true;
  if (entry_.deltaFlag || (entry_.flags & kFileDelta)) return IsWholeFileLocal();
  if (offset_ == 0 && length_ == entry_.fileSize) return IsFullRangeLocal();
  if (entry_.flags & kFileCompressMask) {
    if (!source_->MapToPhysical(&offset_, &length_) && !OnMappingFailed()) return false;
  } else {
    if (offset_ >= entry_.fileSize) return OnPastEnd();
    length_ = std::min(length_, entry_.fileSize - offset_);
  }
  return IsPhysicalRangeLocal();
}

bool IsLogicalLocalHelper::IsWholeFileLocal() {
  return IsArchivedFileLocal(source_->GetArchiveHandle(), source_->GetName()) == 1;
}

bool IsLogicalLocalHelper::IsFullRangeLocal() {
  uint64_t base = 0;
  if (source_->GetArchiveCoreHandle(&base)) return IsArchivedFileLocal(source_->GetArchiveHandle(), source_->GetName()) == 1;
  if (File::Handle* own = source_->GetCoreHandle(&base)) return StreamingIsRangeLocal(own, base + offset_, length_);
  return false;
}

bool IsLogicalLocalHelper::IsPhysicalRangeLocal() {
  uint64_t base = 0;
  File::Handle* archiveFile = source_->GetArchiveCoreHandle(&base);
  if (!archiveFile) {
    File::Handle* own = source_->GetCoreHandle(&base);
    return !own || StreamingIsRangeLocal(own, base + offset_, length_);
  }
  const uint64_t chunk = source_->GetRawChunkSize();
  const uint64_t end = offset_ + length_;
  uint64_t length = length_;
  if (end == entry_.storedSize) {
    // The range ends where the digest table begins: the table up to the file's end comes along.
    if (end > 0 && chunk != 0) length += (end - 1) / chunk * kDigestBytes + kDigestBytes;
  } else {
    const uint64_t digests = DigestBytes(offset_, length_, chunk);
    const uint64_t digestAt = entry_.position + entry_.storedSize + (chunk ? offset_ / chunk * kDigestBytes : 0);
    if (digests && !StreamingIsRangeLocal(archiveFile, base + digestAt, digests)) return false;
  }
  return StreamingIsRangeLocal(archiveFile, base + entry_.position + offset_, length);
}

bool IsLogicalRangeLocal(ArchiveFileHandle* cell, uint64_t offset, uint64_t length) {
  if (!cell || !cell->io) return true;
  IsLogicalLocalHelper helper(std::make_unique<LocalityHelper::HSFileSource>(cell), cell->io->entry, offset, length);
  return helper.IsLocal();
}

}  // namespace Corvanta::Storage
