// A sectored file's reader: its sector offset table and checksum table, loaded once and checked,
// and its sectors read straight into the caller's buffer and expanded there.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/SComp.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Error.h"
#include "Format/TableCipher.h"
#include "Format/VRKHashString.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {

using Corvanta::Varko::Record;
namespace E = Corvanta::Error;

// (count + 2) 32-bit entries must stay addressable with 32 bits.
constexpr uint64_t kMaxSectorCount = 0xFFFFFFFFu / 4 - 2;

// Both slash kinds separate components, so "dir\a.txt" yields "a.txt" and a name ending in a
// separator yields an empty string. The result points into the caller's string, and name must not
// be null.
const char* LastComponent(const char* name) {
  const char* last = name;
  for (const char* p = name; *p; ++p)
    if (*p == '\\' || *p == '/') last = p + 1;
  return last;
}

}  // namespace

// The key comes from the last name component alone, so equal names in different folders share a
// base key. With kFileFixKey it also depends on place and length: base 0x10, position 0x600,
// header 0x200 and size 0x20 give (0x10 + 0x400) ^ 0x20 = 0x430. Moving or resizing such an entry
// changes its key.
uint32_t SectorFileKey(const char* name, const FileEntry& entry, uint64_t headerOffset) {
  uint32_t key = Corvanta::Varko::VRKHashString(LastComponent(name ? name : ""), Corvanta::Varko::kHashFileKey);
  if (entry.flags & kFileFixKey)
    key = (key + (uint32_t(entry.position) - uint32_t(headerOffset))) ^ uint32_t(entry.fileSize);
  return key;
}

// Zero in the checksum table means "no checksum" to Transform, so a sum of 0, which zero bytes
// give with this start value of 0, becomes 0xFFFFFFFF. The writers call the same function, which
// keeps both sides in step.
uint32_t SectorChecksum(const void* bytes, uint32_t length) {
  const uint32_t sum = uint32_t(adler32(0, static_cast<const Bytef*>(bytes), length));
  return sum ? sum : 0xFFFFFFFF;
}

// A null table counts as zero entries whatever tableEntries says, and a table passed in is not
// freed by this class. The constructor also routes the first read: a single unit whose table can
// be built goes to ReadData at once, while the rest pass through InitializeAndRead, which loads
// the tables first.
SectorReadHandler::SectorReadHandler(IOHandle* owner, IOHandle* source, uint64_t basePosition, uint32_t* table,
                                     uint32_t tableEntries)
    : IOHandler(owner, source, basePosition), sectorTable_(table), tableEntries_(table ? tableEntries : 0) {
  const Corvanta::Varko::Archive* archive = owner->archive;
  const FileEntry& entry = Entry();
  sectorSize_ = archive ? archive->sectorSize : 0;
  encrypted_ = (entry.flags & kFileEncryptMask) != 0;
  multiMethod_ = (entry.flags & kFileCompressMask) == kFileCompress;
  if (encrypted_) fileKey_ = SectorFileKey(owner->name, entry, archive ? archive->headerOffset : 0);
  tableState_ = tableEntries_ ? kTableInAllocation : kTableMissing;
  // A single unit needs nothing from the file before its first read.
  owner->readEntry = (entry.flags & kFileSingleUnit) && BuildSingleUnitTable() ? CallReadData : CallInitializeAndRead;
}

SectorReadHandler::~SectorReadHandler() {
  delete[] checksums_;
  delete[] cache_.buffer;
  if (tableState_ == kTableOwned) delete[] sectorTable_;
}

// readEntry doubles as the loaded flag, so it may become CallReadData only once the tables are
// complete.
bool SectorReadHandler::TablesLoaded() const { return owner_->readEntry == CallReadData; }

// Growing keeps the old entries and zeroes the new ones; when memory runs out, the old table stays
// in use.
bool SectorReadHandler::EnsureTable(uint32_t entries) {
  if (sectorTable_ && tableEntries_ >= entries) return true;
  uint32_t* table = new (std::nothrow) uint32_t[entries]();
  if (!table) return false;
  if (sectorTable_) std::memcpy(table, sectorTable_, size_t(std::min(entries, tableEntries_)) * 4);
  if (tableState_ == kTableOwned) delete[] sectorTable_;
  sectorTable_ = table;
  tableEntries_ = entries;
  tableState_ = kTableOwned;
  return true;
}

// For 10000 bytes in 4096-byte sectors, sector 2 gives 10000 % 4096 = 1808; for 8192 bytes the
// remainder is 0, which means a full last sector. sectorCount_ and a nonzero sectorSize_ must be
// set before the call.
uint32_t SectorReadHandler::SectorOutputSize(uint32_t sector) const {
  if (sector + 1 < sectorCount_) return sectorSize_;
  const uint32_t rest = uint32_t(Entry().fileSize % sectorSize_);
  return rest ? rest : sectorSize_;
}

bool SectorReadHandler::BuildSingleUnitTable() {
  const FileEntry& entry = Entry();
  // The unit is read into the caller's buffer where its output ends: it can be no larger.
  if (entry.fileSize == 0 || entry.fileSize > 0xFFFFFFFF || entry.storedSize > entry.fileSize) {
    Record(E::kArchiveIoFailed, "%s - fail to validate single unit entry: %lld %llu %llu %u %d",
           "BuildSingleUnitTable", (long long)entry.position, (unsigned long long)entry.storedSize,
           (unsigned long long)entry.fileSize, entry.flags, int(owner_->blockIndex));
    return false;
  }
  if (!EnsureTable(3)) return false;
  // The whole file becomes one sector starting at 0, so the sector arithmetic of the read path
  // works unchanged. The third entry equals the second, which marks an empty checksum table.
  sectorSize_ = uint32_t(entry.fileSize);
  sectorCount_ = 1;
  sectorTable_[0] = 0;
  sectorTable_[1] = sectorTable_[2] = uint32_t(entry.storedSize);
  return true;
}

// Without an archive or an open file under it, the range counts as local. Chunk MD5s must be local
// as well: with 16384-byte chunks, 20000 bytes at offset 20000 touch chunks 1 and 2, so 32 bytes
// beginning 16 past the stored data are tested too.
bool SectorReadHandler::RangeIsLocal(uint64_t offset, uint64_t length) const {
  const Corvanta::Varko::Archive* archive = owner_->archive;
  if (!archive || !archive->io || !archive->io->io) return true;
  const IOHandle* file = archive->io->io;
  if (!Corvanta::Storage::StreamingIsRangeLocal(file->coreFile, file->baseOffset + basePosition_ + offset, length))
    return false;
  const uint32_t chunk = archive->header.rawChunkSize;
  if (chunk == 0 || length == 0) return true;
  // The MD5s of the chunks that hold the range follow the file's stored data.
  const uint64_t md5At = basePosition_ + Entry().storedSize + offset / chunk * 16;
  const uint64_t md5Length = ((offset + length - 1) / chunk - offset / chunk + 1) * 16;
  return Corvanta::Storage::StreamingIsRangeLocal(file->coreFile, file->baseOffset + md5At, md5Length);
}

// The table holds one start per sector, the end of the last sector and the end of the checksum
// table: 10000 bytes in 4096-byte sectors make 3 sectors, 5 entries and 20 bytes.
bool SectorReadHandler::InitializeSectorTable() {
  const FileEntry& entry = Entry();
  const uint64_t fileSize = entry.fileSize;
  const uint64_t count = sectorSize_ && fileSize ? (fileSize - 1) / sectorSize_ + 1 : 0;
  if (count == 0 || count > kMaxSectorCount || fileSize > 0xFFFFFFFF) {
    Record(E::kArchiveIoFailed, "%s - no sector table for size %llu, sector size %u", "InitializeSectorTable",
           (unsigned long long)fileSize, sectorSize_);
    return false;
  }
  const uint32_t entries = uint32_t(count) + 2;
  if (!EnsureTable(entries)) {
    Record(E::kArchiveIoFailed, "%s - out of memory for %u entries", "InitializeSectorTable", entries);
    return false;
  }
  // The table and its checksum-table end; a small file may hold only the offsets.
  uint32_t size = entries * 4;
  if (entry.storedSize < size) size = uint32_t(std::max<uint64_t>(entry.storedSize, (count + 1) * 4));
  // The table may hold old values, and a short read leaves the last entry unfilled; clearing makes
  // it 0.
  std::memset(sectorTable_, 0, size_t(entries) * 4);
  if (!PerformRead(sectorTable_, 0, size)) {
    const bool streamed = ArchiveIsStreamed();
    Record(E::kArchiveIoFailed, "%s - fail to read sector table of size:%u, streaming:%d", "InitializeSectorTable",
           size, streamed ? 1 : 0);
    if (!streamed || !owner_->errorHandler ||
        !owner_->errorHandler->HandleInitSectorTableError(owner_, sectorTable_, 0, size))
      return false;
  }
  // Sector k is deciphered with fileKey_ + k, so the table takes the value just below sector 0.
  // The cipher works on the stored bytes, hence the byte order is converted afterwards.
  if (encrypted_) Corvanta::Varko::DecipherBlock(sectorTable_, size, fileKey_ - 1);
  for (uint32_t i = 0; i < entries; ++i) sectorTable_[i] = Corvanta::ByteOrder::LoadLe32(&sectorTable_[i]);
  sectorCount_ = uint32_t(count);
  return ValidateSectorTable();
}

// Offsets must rise strictly, so an empty sector is refused. A 32-bit offset cannot exceed a
// stored size above 32 bits, which is why that test depends on bounded. The checksum table's end
// is left to InitializeChecksumTable.
bool SectorReadHandler::ValidateSectorTable() {
  const FileEntry& entry = Entry();
  const bool bounded = entry.storedSize <= 0xFFFFFFFF;
  for (uint32_t k = 1; k <= sectorCount_; ++k) {
    const uint32_t before = sectorTable_[k - 1], at = sectorTable_[k];
    // Sectors are read where their output ends; one stored larger than its output would run into
    // the buffer's head or over the input of the sector after it.
    if (at <= before || (bounded && at > entry.storedSize) || at - before > SectorOutputSize(k - 1)) {
      Record(E::kArchiveIoFailed, "%s - fail to validate %u %u %u entry: %lld %llu %llu %u %d",
             "ValidateSectorTable", k, before, at, (long long)entry.position, (unsigned long long)entry.storedSize,
             (unsigned long long)entry.fileSize, entry.flags, int(owner_->blockIndex));
      return false;
    }
  }
  return true;
}

// The start of sector 0 tells how long the offset table is: with 3 sectors, 20 means that a
// checksum-table end is present and 16 that it is not. A damaged checksum table fails the load
// unless the error handler returns true, and then checksums_ stays as it was.
bool SectorReadHandler::InitializeChecksumTable() {
  const uint32_t count = sectorCount_;
  if (sectorTable_[0] < (count + 2) * 4) return true;  // the table has no checksum-table end
  const uint32_t length = sectorTable_[count + 1] - sectorTable_[count];
  if (length == 0) return true;
  Corvanta::Varko::VrkErrorHandler* handler = owner_->errorHandler;
  auto refused = [&] { return !handler || !handler->HandleReadChecksumError(owner_) ? false : true; };
  if (length > count * 4) {
    Record(E::kArchiveIoFailed, "%s - fail to validate checksum %u %u", "InitializeChecksumTable", length, count * 4);
    return refused();
  }
  std::unique_ptr<uint32_t[]> sums(new (std::nothrow) uint32_t[count]);
  if (!sums) return false;
  if (!PerformRead(sums.get(), sectorTable_[count], length)) {
    Record(E::kArchiveIoFailed, "%s - fail to read checksum %u %u", "InitializeChecksumTable", sectorTable_[count],
           length);
    return refused();
  }
  size_t size = size_t(count) * 4;
  // Input and output share one buffer; size goes in as its capacity and comes back as the length
  // produced, which must be one entry for each sector.
  if (!System_SComp::Decompress(sums.get(), &size, sums.get(), length) || size != size_t(count) * 4) {
    Record(E::kArchiveFileInvalid, "%s - fail to decompress checksum %u", "InitializeChecksumTable", length);
    return refused();
  }
  for (uint32_t i = 0; i < count; ++i) sums[i] = Corvanta::ByteOrder::LoadLe32(&sums[i]);
  delete[] checksums_;
  checksums_ = sums.release();
  return true;
}

// The state is tested again under mutex_, since another thread may have finished the load
// meanwhile. readEntry is switched last, so a failure leaves it unchanged and the next call starts
// over. With checkTables, the sector table and the checksum table are tested for being local
// before they are read, and the load fails if they are not.
bool SectorReadHandler::LoadTables(bool checkTables) {
  Corvanta::Lock::ScopedLock lock(mutex_);
  if (TablesLoaded()) return true;  // another caller loaded them
  if (Entry().flags & kFileSingleUnit) {
    if (!BuildSingleUnitTable()) return false;
    owner_->readEntry = CallReadData;
    return true;
  }
  if (checkTables && sectorSize_ &&
      !RangeIsLocal(0, ((Entry().fileSize - 1) / sectorSize_ + 3) * 4))
    return false;
  if (!InitializeSectorTable()) return false;
  if (checkTables && owner_->archive && owner_->archive->io) {
    const uint32_t at = sectorTable_[sectorCount_];
    const uint32_t end = sectorTable_[0] >= (sectorCount_ + 2) * 4 ? sectorTable_[sectorCount_ + 1] : at;
    Corvanta::Storage::IsLogicalLocalHelper local{Corvanta::Storage::LocalityHelper::HSFileSource(owner_->archive->io)};
    if (end > at && !local.IsLocal(basePosition_ + at, end - at)) return false;
  }
  if (!InitializeChecksumTable()) return false;
  owner_->readEntry = CallReadData;
  return true;
}

// The input may overlap the output's tail, so uncompressed data is moved with memmove. Outside the
// multi-method format, equal sizes mean that the sector was stored uncompressed. A sector that
// expands to fewer bytes than expected has failed.
bool SectorReadHandler::Decompress(uint8_t* output, uint32_t expectedSize, const uint8_t* input, uint32_t storedSize) {
  if (multiMethod_) {
    size_t size = expectedSize;
    return System_SComp::Decompress(output, &size, input, storedSize) && size == expectedSize;
  }
  if (storedSize == expectedSize) {
    std::memmove(output, input, storedSize);
    return true;
  }
  // The explode path reads its whole input before the output can catch up with it only by chance.
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[storedSize]);
  if (!copy) return false;
  std::memcpy(copy.get(), input, storedSize);
  size_t size = expectedSize;
  return System_SComp::DclDecompress(output, &size, copy.get(), storedSize) && size == expectedSize;
}

// The checksum covers the deciphered but still compressed bytes, as the writer computes it, so it
// has to be tested between the two steps. Deciphering overwrites the input.
bool SectorReadHandler::Transform(uint8_t* input, uint8_t* output, uint32_t storedSize, uint32_t expectedSize,
                                  uint32_t sector) {
  if (encrypted_) Corvanta::Varko::DecipherBlock(input, storedSize, fileKey_ + sector);
  if (checksums_ && checksums_[sector] != 0 && SectorChecksum(input, storedSize) != checksums_[sector]) return false;
  return Decompress(output, expectedSize, input, storedSize);
}

// The sector range arrives through firstSector_ and lastSector_. No sector is stored larger than
// its output, so the output cannot run over unread input: two 4096-byte sectors stored in 1000 and
// 3000 bytes are read to 4192, sector 0 fills 0 to 4095, and sector 1 still lies whole at 5192.
bool SectorReadHandler::ProcessSectors(uint8_t* input, uint8_t* output) {
  const FileEntry& entry = Entry();
  for (uint32_t k = firstSector_; k <= lastSector_; ++k) {
    const uint32_t stored = sectorTable_[k + 1] - sectorTable_[k];
    const uint32_t expected = SectorOutputSize(k);
    if (!Transform(input, output, stored, expected, k)) {
      Record(E::kArchiveFileInvalid, "%s - transform error %u, %u %u entry: %lld %llu %llu %u %d", "ProcessSectors", k,
             stored, expected, (long long)entry.position, (unsigned long long)entry.storedSize,
             (unsigned long long)entry.fileSize, entry.flags, int(owner_->blockIndex));
      if (!owner_->errorHandler || !owner_->errorHandler->NoteBadUnit(k)) return false;
    }
    // Both pointers advance even past a bad sector that the error handler let through, so later
    // sectors land in their places.
    input += stored;
    output += expected;
  }
  return true;
}

// The offset must be a sector start, and the range must end on a sector boundary or at the file's
// end. The stored bytes go against the end of the destination, so it needs no room beyond length.
bool SectorReadHandler::ReadAndDecompressData(uint8_t* destination, uint64_t offset, uint32_t length) {
  const FileEntry& entry = Entry();
  const uint32_t first = uint32_t(offset / sectorSize_);
  const uint32_t last = uint32_t((offset + length - 1) / sectorSize_);
  if (length == 0 || last >= sectorCount_) return false;
  const uint32_t at = sectorTable_[first];
  const uint32_t stored = sectorTable_[last + 1] - at;
  const uint64_t output = uint64_t(last - first) * sectorSize_ + SectorOutputSize(last);
  if (output != length || stored > output) return false;  // not a whole run of sectors; the table is checked
  uint8_t* input = destination + (output - stored);
  if (!PerformRead(input, at, stored)) {
    Record(E::kArchiveIoFailed, "%s - PerformRead error %u %u %u %u entry: %lld %llu %llu %u %d",
           "ReadAndDecompressData", first, last, at, stored, (long long)entry.position,
           (unsigned long long)entry.storedSize, (unsigned long long)entry.fileSize, entry.flags,
           int(owner_->blockIndex));
    return false;
  }
  firstSector_ = first;
  lastSector_ = last;
  return ProcessSectors(input, destination);
}

// The cached sector is marked invalid before the read, because a failed read may already have
// overwritten part of the buffer.
bool SectorReadHandler::FillCache(uint32_t sector) {
  if (!cache_.buffer) {
    cache_.buffer = new (std::nothrow) uint8_t[sectorSize_];
    if (!cache_.buffer) return false;
  }
  if (cache_.sector == sector) return true;
  cache_.sector = ~0u;
  if (!ReadAndDecompressData(cache_.buffer, uint64_t(sector) * sectorSize_, SectorOutputSize(sector))) return false;
  cache_.sector = sector;
  return true;
}

// A read of whole sectors bypasses the cache; others split into up to three parts. In a 10000-byte
// file with 4096-byte sectors, 8000 bytes at 1000 take 3096 from cached sector 0, 4096 read
// directly, and 808 from cached sector 2.
bool SectorReadHandler::ReadData(void* buffer, uint64_t offset, uint32_t* length) {
  auto* out = static_cast<uint8_t*>(buffer);
  const uint64_t fileSize = Entry().fileSize;
  const uint32_t total = *length;
  const uint64_t end = offset + total;
  bool ok = true;
  if (offset % sectorSize_ == 0 && (end == fileSize || end % sectorSize_ == 0)) {
    ok = ReadAndDecompressData(out, offset, total);
  } else {
    uint64_t at = offset;
    uint32_t remaining = total;
    if (at % sectorSize_) {
      const uint32_t sector = uint32_t(at / sectorSize_);
      const uint32_t inSector = uint32_t(at - uint64_t(sector) * sectorSize_);
      ok = FillCache(sector);
      if (ok) {
        const uint32_t n = std::min(remaining, SectorOutputSize(sector) - inSector);
        std::memcpy(out, cache_.buffer + inSector, n);
        out += n;
        at += n;
        remaining -= n;
      }
    }
    if (ok && remaining) {
      const uint32_t whole = at + remaining == fileSize ? remaining : remaining / sectorSize_ * sectorSize_;
      if (whole) ok = ReadAndDecompressData(out, at, whole);
      out += whole;
      at += whole;
      remaining -= whole;
    }
    if (ok && remaining) {
      ok = FillCache(uint32_t(at / sectorSize_));
      if (ok) std::memcpy(out, cache_.buffer, remaining);
    }
  }
  if (ok) return true;
  if (ArchiveIsStreamed()) return false;
  // The error handler receives the whole original request, including parts that were already
  // filled.
  if (owner_->errorHandler && owner_->errorHandler->HandleNonStreamableFileError(owner_, buffer, offset, total))
    return true;
  Record(E::kArchiveInvalidParameter, "%s - fail to repair non-streamed file offset %lld amount %d", "ReadData",
         (long long)offset, int(total));
  return false;
}

bool SectorReadHandler::InitializeAndRead(void* buffer, uint64_t offset, uint32_t* length) {
  if (!LoadTables(false)) {
    Record(E::kArchiveInvalidParameter, "%s - fail to repair offset %lld amount %d", "InitializeAndRead",
           (long long)offset, int(*length));
    return false;
  }
  return ReadData(buffer, offset, length);
}

// Offset and length go in as positions in the expanded file and come back as stored ones. With
// table offsets 20, 1020, 4020 and 5020, a request for 100 bytes at 5000 lies in sector 1 and
// becomes 3000 bytes at 1020. A request for the whole file needs no tables.
bool SectorReadHandler::GetPhysicalAddressSpan(uint64_t* offset, uint32_t* length, bool checkTables) {
  const FileEntry& entry = Entry();
  const uint32_t storedLength = uint32_t(std::min<uint64_t>(entry.storedSize, 0xFFFFFFFF));
  if (*offset >= entry.fileSize) {
    *offset = entry.storedSize;
    *length = 0;
    return true;
  }
  if (*offset == 0 && *length >= entry.fileSize) {
    *length = storedLength;
    return true;
  }
  if (!TablesLoaded() && !LoadTables(checkTables)) {
    Record(E::kArchiveInvalidParameter, "%s - fail to initialize sector table for read offset %lld amount %d",
           "GetPhysicalAddressSpan", (long long)*offset, int(*length));
    return false;
  }
  if (entry.flags & kFileSingleUnit) {
    *offset = 0;
    *length = sectorTable_[1];
    return true;
  }
  const uint32_t first = uint32_t(*offset / sectorSize_);
  const uint32_t last = uint32_t(std::min<uint64_t>((*offset + *length) / sectorSize_, sectorCount_ - 1));
  *offset = sectorTable_[first];
  *length = sectorTable_[last + 1] - sectorTable_[first];
  if (!source_) return true;
  IORequest request = MakeIORequest(kIOPhysicalSpan, source_);
  request.offset = *offset;
  request.length = *length;
  request.flags = checkTables;
  if (!SendIORequest(source_, &request)) return false;
  *offset = request.offset;
  *length = request.length;
  return true;
}

bool SectorReadHandler::WriteData(const void*, uint64_t, uint32_t) { return false; }

uint32_t SectorReadHandler::GetReadableLength(uint32_t length, uint64_t position) {
  return IOHandler::GetReadableLength(length, position);
}

bool SectorReadHandler::PerformRead(void* buffer, uint64_t offset, uint32_t length) {
  return SourceRead(buffer, offset, length);
}

}  // namespace System_Varko
