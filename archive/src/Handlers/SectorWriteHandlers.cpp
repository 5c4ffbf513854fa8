// The sector writers: a file compressed sector by sector with the archive's compression list, its
// offset and checksum tables written when it is finished.
#include <algorithm>
#include <cstring>
#include <new>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Error.h"
#include "Files/Files.h"
#include "Files/InlineBuffer.h"
#include "Handlers/IOHandler.h"
#include "RawMD5/RawMD5.h"
#include "Space/Space.h"

namespace System_Varko {
namespace {
using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

constexpr System_SComp::Step kChecksumTableStep = {System_SComp::kMaskSparse, 0};
// Runs of whole sectors are compressed through a scratch of at most this many bytes at a time.
constexpr size_t kMaxScratch = 1 << 20;
}  // namespace

// A rewrite may not outgrow the old stored size, while a new file has no such limit. reservedSize_
// keeps the size announced at opening, since entry.fileSize can change before the space is
// settled. storedLimit_ is computed from existing_, so existing_ must be declared before it.
SectorReadWriteHandler::SectorReadWriteHandler(IOHandle* owner, IOHandle* source, uint64_t basePosition,
                                               uint32_t* table, uint32_t tableEntries,
                                               const std::vector<System_SComp::Step>& compression)
    : SectorReadHandler(owner, source, basePosition, table, tableEntries),
      compression_(compression),
      existing_(basePosition != kNoBasePosition && (owner->entry.flags & kFileExists)),
      storedLimit_(existing_ ? owner->entry.storedSize : ~uint64_t(0)),
      reservedSize_(owner->entry.fileSize) {}

SectorReadWriteHandler::~SectorReadWriteHandler() {
  ReleaseSpace();
  delete[] gather_;
}

// The failure sticks: once failed_ is set, later writes are refused and FinishFile reports false.
// Returning false lets callers end with a single return.
bool SectorReadWriteHandler::Failed(const char* operation, const char* why) {
  Record(E::kArchiveIoFailed, "%s - %s - %s", operation, why, owner_->name ? owner_->name : "");
  failed_ = true;
  return false;
}

// spaceHeld_ is cleared first, so the calls from FinishFile and the destructor settle a claim just
// once.
void SectorReadWriteHandler::ReleaseSpace() {
  if (!spaceHeld_) return;
  spaceHeld_ = 0;
  Corvanta::Varko::CommitSpace(owner_->archive, std::max(writtenEnd_, Entry().storedSize), reservedSize_);
}

// Files of fewer than two sectors, empty ones included, become a single unit with its data at 0
// and no table in front. Otherwise sector 0 starts right behind the table: 3 sectors give 3 * 4 +
// 8 = 20, from which the reader also sees that a checksum-table end exists. Old checksums and the
// cached sector are dropped because they describe the former contents.
bool SectorReadWriteHandler::PrepareTable() {
  FileEntry& entry = Entry();
  if (entry.fileSize > 0xFFFFFFFF || sectorSize_ == 0) return Failed("PrepareTable", "no sectors for this size");
  const uint64_t count = entry.fileSize ? (entry.fileSize - 1) / sectorSize_ + 1 : 0;
  delete[] checksums_;
  checksums_ = nullptr;
  cache_.sector = ~0u;
  if (count < 2) {
    entry.flags = (entry.flags | kFileSingleUnit) & ~kFileSectorCompressed;
    owner_->readEntry = CallReadData;
    if (!EnsureTable(3)) return Failed("PrepareTable", "out of memory");
    sectorCount_ = 1;
    sectorTable_[0] = sectorTable_[1] = sectorTable_[2] = 0;
  } else {
    // Sectors, whatever single unit was asked for: a unit larger than a sector is not written.
    entry.flags = (entry.flags & ~kFileSingleUnit) | kFileSectorCompressed;
    if (!EnsureTable(uint32_t(count) + 2)) return Failed("PrepareTable", "out of memory");
    sectorCount_ = uint32_t(count);
    sectorTable_[0] = sectorCount_ * 4 + 8;
  }
  prepared_ = true;
  return true;
}

// A new file gets its place at the first write: the archive's used end becomes its base, and the
// claim is held until ReleaseSpace. Offsets count from the file's start. writtenEnd_ takes the
// maximum because the offset table is written at 0 after the data behind it.
bool SectorReadWriteHandler::WriteRaw(const void* buffer, uint64_t offset, uint32_t length) {
  if (basePosition_ == kNoBasePosition) {
    Corvanta::Varko::Archive* archive = owner_->archive;
    if (!archive) return Failed("WriteRaw", "no archive to write into");
    Corvanta::Varko::ClaimSpaceForWriting(archive);
    // The space mutex is recursive: a second writer on this thread would be handed the same used end.
    if (archive->spaceWriterDepth > 1 || archive->usedEnd == ~uint64_t(0)) {
      const bool shared = archive->spaceWriterDepth > 1;
      Corvanta::Varko::CommitSpace(archive, 0, 0);  // gives the claim back and nothing else
      return Failed("WriteRaw", shared ? "another file of the archive is being written on this thread"
                                       : "the archive is not prepared for writing");
    }
    basePosition_ = archive->usedEnd;
    Entry().position = basePosition_;
    UpdateRawMD5FilePosition(source_, basePosition_);
    spaceHeld_ = 1;
  }
  if (!SourceWrite(buffer, offset, length)) return Failed("WriteRaw", "the archive's file refused the data");
  writtenEnd_ = std::max(writtenEnd_, offset + length);
  return true;
}

// Each sector's end is computed from its start, so sectors must be written in ascending order
// without gaps. A run is packed back to back in the scratch and written at once: with 4096-byte
// sectors it holds up to 256, and a sector larger than the scratch limit still makes a run of one.
bool SectorReadWriteHandler::WriteSectors(const void* buffer, uint32_t firstSector, uint32_t count) {
  if (failed_) return false;
  const auto* in = static_cast<const uint8_t*>(buffer);
  const size_t perRun = std::max<size_t>(1, kMaxScratch / sectorSize_);
  Corvanta::Varko::InlineBuffer<uint8_t, 4096> scratch;
  while (count) {
    const uint32_t run = uint32_t(std::min<size_t>(count, perRun));
    if (!scratch.Resize(size_t(run) * sectorSize_)) return Failed("WriteSectors", "out of memory");
    uint8_t* out = scratch.Data();
    size_t total = 0;
    for (uint32_t k = firstSector; k < firstSector + run; ++k) {
      const uint32_t size = SectorOutputSize(k);
      size_t stored = size;
      uint8_t checksumWanted = 0;
      if (!System_SComp::Compress(out + total, &stored, &checksumWanted, in, size, compression_.size(),
                                  compression_.data()))
        return Failed("WriteSectors", "compression failed");
      // The sum is taken in 64 bits so that an end beyond the 32-bit table entries is caught
      // before it is cut off.
      const uint64_t end = uint64_t(sectorTable_[k]) + stored;
      if (end > 0xFFFFFFFF || end > storedLimit_) return Failed("WriteSectors", "the data does not fit its space");
      sectorTable_[k + 1] = uint32_t(end);
      // Stored bytes and codecs without a check of their own get a checksum.
      if (checksumWanted == 1 && sectorCount_ >= 2) {
        // The array starts zeroed, so sectors that need no checksum keep 0, which the reader
        // skips.
        if (!checksums_) checksums_ = new (std::nothrow) uint32_t[sectorCount_]();
        if (!checksums_) return Failed("WriteSectors", "out of memory");
        checksums_[k] = SectorChecksum(out + total, uint32_t(stored));
      }
      total += stored;
      in += size;
    }
    if (!WriteRaw(out, sectorTable_[firstSector], uint32_t(total))) return false;
    firstSector += run;
    count -= run;
  }
  return true;
}

// Writes must follow one another without gaps, and the one that reaches fileSize finishes the
// file. For 10000 bytes in 4096-byte sectors, a first write of 5000 sends sector 0 and gathers 904
// bytes; a second adds 3192 to complete sector 1 and sends the last 1808 directly as sector 2.
bool SectorReadWriteHandler::WriteData(const void* buffer, uint64_t offset, uint32_t length) {
  FileEntry& entry = Entry();
  // Taking the smaller of size and offset keeps the subtraction from wrapping: an offset past the
  // end leaves room for 0 bytes.
  if (failed_ || finished_ || offset != bytesWritten_ || length > entry.fileSize - std::min(entry.fileSize, offset)) {
    Record(E::kArchiveInvalidParameter, "%s - write of %u bytes at %llu refused (next %u, size %llu) - %s",
           "WriteData", length, (unsigned long long)offset, bytesWritten_, (unsigned long long)entry.fileSize,
           owner_->name ? owner_->name : "");
    return false;
  }
  if (!prepared_ && !PrepareTable()) return false;
  const auto* data = static_cast<const uint8_t*>(buffer);
  uint64_t at = offset;
  uint32_t remaining = length;
  while (remaining) {
    const uint32_t sector = uint32_t(at / sectorSize_);
    const uint32_t inSector = uint32_t(at % sectorSize_);
    if (inSector == 0 && remaining >= SectorOutputSize(sector)) {
      // Whole sectors go straight from the caller's data.
      uint32_t count = 0;
      uint64_t bytes = 0;
      while (sector + count < sectorCount_ && remaining - bytes >= SectorOutputSize(sector + count))
        bytes += SectorOutputSize(sector + count++);
      if (!WriteSectors(data, sector, count)) return false;
      data += bytes;
      at += bytes;
      remaining -= uint32_t(bytes);
      continue;
    }
    if (!gather_ && !(gather_ = new (std::nothrow) uint8_t[sectorSize_])) return Failed("WriteData", "out of memory");
    const uint32_t n = std::min(remaining, SectorOutputSize(sector) - inSector);
    std::memcpy(gather_ + inSector, data, n);
    data += n;
    at += n;
    remaining -= n;
    if (inSector + n == SectorOutputSize(sector) && !WriteSectors(gather_, sector, 1)) return false;
  }
  bytesWritten_ += length;
  if (bytesWritten_ == entry.fileSize) return FinishFile();
  return true;
}

// Without checksums the table's end equals its start, and the reader takes the zero length to mean
// that there is none. Otherwise the sums are put in little-endian order and compressed in place,
// since the reader reverses the two steps.
bool SectorReadWriteHandler::WriteChecksumTable() {
  const uint32_t count = sectorCount_;
  const bool single = Entry().flags & kFileSingleUnit;
  if (!checksums_ || count < 2 || single) {
    sectorTable_[count + 1] = sectorTable_[count];
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) Corvanta::ByteOrder::StoreLe32(&checksums_[i], checksums_[i]);
  size_t size = size_t(count) * 4;
  uint8_t checksumWanted = 0;
  if (!System_SComp::Compress(checksums_, &size, &checksumWanted, checksums_, size, 1, &kChecksumTableStep))
    return Failed("WriteChecksumTable", "compression failed");
  const uint64_t end = uint64_t(sectorTable_[count]) + size;
  if (end > 0xFFFFFFFF || end > storedLimit_) return Failed("WriteChecksumTable", "the table does not fit its space");
  const bool written = WriteRaw(checksums_, sectorTable_[count], uint32_t(size));
  // The buffer now holds the stored form; a later read loads the table afresh.
  delete[] checksums_;
  checksums_ = nullptr;
  if (!written) return false;
  sectorTable_[count + 1] = uint32_t(end);
  return true;
}

// The offset table goes last because its final entry is known only after the checksum table is
// written. A second call returns the first outcome and writes nothing. kFileExists is set only on
// success, and a new file that failed still has its entry stored without it being added.
bool SectorReadWriteHandler::FinishFile() {
  if (finished_) return !failed_;
  finished_ = true;
  FileEntry& entry = Entry();
  bool ok = !failed_ && (prepared_ || PrepareTable()) && WriteChecksumTable();
  const uint32_t count = sectorCount_;
  const uint32_t stored = sectorTable_ ? sectorTable_[count + 1] : 0;
  if (ok && !(entry.flags & kFileSingleUnit)) {
    Corvanta::Varko::InlineBuffer<uint32_t, 1024> table;
    ok = table.Resize(size_t(count) + 2);
    if (ok) {
      for (uint32_t i = 0; i < count + 2; ++i) Corvanta::ByteOrder::StoreLe32(&table[i], sectorTable_[i]);
      ok = WriteRaw(table.Data(), 0, (count + 2) * 4);
    }
  }
  // A rewrite that failed leaves the entry as it was: its old sizes describe what may still be there.
  if (!ok && existing_) return false;
  if (basePosition_ == kNoBasePosition) entry.position = 0;  // nothing was ever written
  entry.storedSize = stored;
  if (ok) entry.flags |= kFileExists;
  // The space mutex goes before the archive lock is taken: a create holds the lock while it waits
  // for the mutex.
  ReleaseSpace();
  Corvanta::Varko::StoreFileEntry(owner_->archive, owner_->blockIndex, entry);
  return ok;
}

// A file closed early is cut to what was written. Below one full sector the data is still only in
// gather_, so the layout can start afresh as a single unit. fileSize has to be lowered first,
// because PrepareTable and SectorOutputSize work from it.
bool SectorReadWriteHandler::Flush() {
  if (finished_) return !failed_;
  FileEntry& entry = Entry();
  if (failed_) return FinishFile();
  if (bytesWritten_ == 0 && existing_) return true;  // an existing file opened for writing keeps its data
  if (bytesWritten_ && expectedSize_ && bytesWritten_ == expectedSize_) return true;
  // Fewer bytes than announced: the file ends where the writes ended.
  const uint32_t written = bytesWritten_;
  const bool sectorZeroWritten = prepared_ && written >= sectorSize_;
  entry.fileSize = written;
  if (written == 0 || (written < sectorSize_ && !sectorZeroWritten)) {
    if (!PrepareTable()) return FinishFile();
    if (written && !WriteSectors(gather_, 0, 1)) return FinishFile();
    return FinishFile();
  }
  // Sectors already written fix the layout, so only the count shrinks and PrepareTable must not
  // run again. With 5000 of 10000 bytes written, the count falls from 3 to 2, sector 0 stays at
  // 20, and the 904 gathered bytes become sector 1.
  sectorCount_ = (written - 1) / sectorSize_ + 1;
  if (written % sectorSize_ && !WriteSectors(gather_, sectorCount_ - 1, 1)) return FinishFile();
  return FinishFile();
}

// The size can change only before the first byte is written. Clearing prepared_ makes the next
// write lay out the table for the new size.
bool SectorReadWriteHandler::SetSize() {
  if (bytesWritten_) return false;
  const uint64_t size = Entry().fileSize;
  if (size > 0xFFFFFFFF || sectorSize_ == 0) return false;
  const uint64_t count = size ? (size - 1) / sectorSize_ + 1 : 0;
  prepared_ = false;
  return EnsureTable(uint32_t(count) + 2);
}

// The file must arrive whole in one call at offset 0; it may be shorter than the entry's size but
// not longer. fileSize is set before PrepareTable, which derives the sector count from it. An
// empty write skips the sectors and still finishes the file.
bool SectorInPlaceReadWriteHandler::WriteData(const void* buffer, uint64_t offset, uint32_t length) {
  FileEntry& entry = Entry();
  if (failed_ || finished_ || offset != 0 || length > entry.fileSize) {
    Record(E::kArchiveInvalidParameter, "%s - in-place write of %u bytes at %llu refused (size %llu) - %s",
           "WriteData", length, (unsigned long long)offset, (unsigned long long)entry.fileSize,
           owner_->name ? owner_->name : "");
    return false;
  }
  entry.fileSize = length;
  if (!PrepareTable()) return false;
  if (length && !WriteSectors(buffer, 0, sectorCount_)) {
    (void)FinishFile();  // settles the entry; the failure is this write's
    return false;
  }
  bytesWritten_ = length;
  return FinishFile();
}

}  // namespace System_Varko
