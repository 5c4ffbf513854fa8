// The plain writers: an unsectored file's bytes written unchanged, sequentially into new space or
// whole into its old space.
#include <algorithm>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Error.h"
#include "Files/Files.h"
#include "Handlers/IOHandler.h"
#include "RawMD5/RawMD5.h"
#include "Space/Space.h"
#include "Tables/Tables.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

bool RefuseWrite(const char* operation, const char* name, uint64_t offset, uint32_t length, uint64_t expected,
                 uint64_t limit) {
  Record(E::kArchiveInvalidParameter, "%s - write of %u bytes at %llu refused (next %llu, end %llu) - %s", operation,
         length, (unsigned long long)offset, (unsigned long long)expected, (unsigned long long)limit,
         name ? name : "");
  return false;
}
}  // namespace

VarkoReadWriteHandler::VarkoReadWriteHandler(IOHandle* owner, IOHandle* source, uint64_t basePosition)
    : VarkoReadHandler(owner, source, basePosition),
      existing_(basePosition != kNoBasePosition && (owner->entry.flags & kFileExists)) {}

bool VarkoReadWriteHandler::TakeSpace(uint64_t size, bool useFreeMap) {
  Corvanta::Varko::Archive* archive = owner_->archive;
  if (!archive) {
    Record(E::kArchiveIoFailed, "%s - no archive to take space from - %s", "WriteData", owner_->name);
    return false;
  }
  FileEntry& entry = Entry();
  FileEntry stored;
  // The block may have been given new sizes since the open (a copy of another entry). The lock:
  // a create on another thread may be growing the block table.
  bool found = false;
  {
    Corvanta::Lock::ScopedLock hold(archive->lock);
    found = Corvanta::Varko::GetFileEntry(&stored, archive, owner_->blockIndex);
  }
  if (found) {
    entry.storedSize = stored.storedSize;
    entry.fileSize = stored.fileSize;
    entry.flags = stored.flags;
  }
  const uint64_t position = Corvanta::Varko::AllocateArchiveSpace(archive, size, useFreeMap, false);
  if (position == ~uint64_t(0)) {
    Record(E::kArchiveIoFailed, "%s - no space for %llu bytes - %s", "WriteData", (unsigned long long)size,
           owner_->name);
    return false;
  }
  allocated_ = size;
  basePosition_ = position;
  entry.position = position;
  UpdateRawMD5FilePosition(source_, position);
  Corvanta::Varko::StoreFileEntry(archive, owner_->blockIndex, entry);
  return true;
}

void VarkoReadWriteHandler::FinishEntry() {
  FileEntry& entry = Entry();
  if (failed_ && existing_) return;  // a failed rewrite leaves the entry as it was
  if (!failed_) {
    entry.flags |= kFileExists;
  } else {
    // A failed new file is no file; its room is left to the archive as a free area.
    entry.flags &= ~kFileExists;
    if (allocated_) entry.storedSize = allocated_;
  }
  Corvanta::Varko::StoreFileEntry(owner_->archive, owner_->blockIndex, entry);
}

uint64_t VarkoReadWriteHandler::StoredEnd() {
  const FileEntry& entry = Entry();
  return entry.storedSize ? entry.storedSize : entry.fileSize;
}

bool VarkoReadWriteHandler::WriteData(const void* buffer, uint64_t offset, uint32_t length) {
  FileEntry& entry = Entry();
  const uint64_t end = StoredEnd();
  if (failed_ || offset != bytesWritten_ || length > end - std::min(end, offset))
    return RefuseWrite("WriteData", owner_->name, offset, length, bytesWritten_, end);
  if (length == 0) return true;
  if (basePosition_ == kNoBasePosition && !TakeSpace(end, true)) return false;
  if (!SourceWrite(buffer, offset, length)) {
    failed_ = true;
    FinishEntry();
    return false;
  }
  bytesWritten_ += length;
  // A copy's stored bytes may be more than its data (sectors that did not shrink, with their
  // table) or fewer: the file size stays what the data is.
  if (bytesWritten_ == end) {
    entry.storedSize = end;
    FinishEntry();
  }
  return true;
}

bool VarkoReadWriteHandler::Flush() {
  if (failed_) return false;
  FileEntry& entry = Entry();
  if (bytesWritten_ == 0) {
    // An existing file opened for writing and never written keeps its data.
    if (existing_) return true;
    entry.position = 0;
    entry.storedSize = entry.fileSize = 0;
    FinishEntry();
    return true;
  }
  if ((expectedSize_ && expectedSize_ == bytesWritten_) || bytesWritten_ == StoredEnd()) return true;
  if (allocated_ && owner_->archive)
    Corvanta::Varko::TrimLastAllocation(owner_->archive, basePosition_, allocated_, bytesWritten_, false);
  if (entry.storedSize != bytesWritten_) {
    entry.fileSize = entry.storedSize = bytesWritten_;
    FinishEntry();
  }
  return true;
}

bool VarkoInPlaceReadWriteHandler::WriteData(const void* buffer, uint64_t offset, uint32_t length) {
  FileEntry& entry = Entry();
  if (failed_ || offset != 0 || length > entry.fileSize)
    return RefuseWrite("WriteData", owner_->name, offset, length, 0, entry.fileSize);
  entry.storedSize = entry.fileSize = length;
  if (basePosition_ == kNoBasePosition && !TakeSpace(length, false)) return false;
  if (!SourceWrite(buffer, 0, length)) {
    failed_ = true;
    FinishEntry();
    return false;
  }
  bytesWritten_ = length;
  FinishEntry();
  return true;
}

}  // namespace System_Varko
