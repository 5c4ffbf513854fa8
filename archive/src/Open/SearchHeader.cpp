// The header search of an archive open: 4096-byte windows, every 512-byte position examined.
#include <cstring>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Corvanta/Error.h"
#include "Format/HeaderCodec.h"
#include "IO/IOHandle.h"
#include "Open/HeaderRepair.h"
#include "Open/OpenArchive.h"
#include "Tables/Tables.h"

namespace Corvanta::Varko {
namespace {

// A window covers eight search steps, so one read can serve several candidates.
constexpr uint32_t kWindowSize = 4096;
constexpr uint64_t kSearchStep = 512;
// The search ends where fewer bytes than this remain in the file.
constexpr uint32_t kMinimumArchive = kHeaderSizeV1;  // 44 bytes

// Whether the thread's records pushed after `newestBefore` hold one of the category (and code,
// when not 0).
bool RecordSince(int32_t newestBefore, uint32_t category, uint32_t code) {
  // Records are walked from the newest back, so the first one that is not newer ends the walk.
  for (const Error::Record* r = Error::GetRecords(); r && r->index > newestBefore; r = r->next)
    if (r->category == category && (code == 0 || r->code == code)) return true;
  return false;
}

// Gives -1 when there are no records, so that a first record with index 0 still counts as newer.
int32_t NewestRecordIndex() {
  const Error::Record* r = Error::GetRecords();
  return r ? r->index : -1;
}

// The positions a header names must lie in a file of `size` bytes and in their order.
bool PositionsFit(const ArchiveHeader& h, uint64_t size) {
  // 128-bit sums cannot wrap, whatever 64-bit positions and counts a damaged header holds.
  const unsigned __int128 hash = HashTablePosition(h);
  const unsigned __int128 block = BlockTablePosition(h);
  const unsigned __int128 hi = h.hiBlockTablePos;
  if (hash == 0 || hash > size) return false;
  if (block < hash || block > size) return false;
  // The block table may start no further on than a full hash table of 16 bytes per entry reaches.
  // With the hash table at 1000 and 16 entries, a block table at 1256 passes and one at 1257 is
  // refused.
  if (hash + (unsigned __int128)h.hashTableCount * 16 < block) return false;
  // A position of 0 means there is no high block table, so the order is checked only for other
  // values.
  if (hi > size || (hi != 0 && hi < block)) return false;
  if (block + (unsigned __int128)h.blockTableCount * 16 < hi) return false;
  if (hi + (unsigned __int128)h.blockTableCount * 2 > size) return false;
  if (h.formatVersion >= 3 && h.archiveSize64 > size) return false;
  return true;
}

// The bytes last read and their place in the file. length is what the read delivered, which is
// less than the buffer near the end of the file.
struct Window {
  uint8_t bytes[kWindowSize];
  uint64_t start = 0;
  uint32_t length = 0;
  bool valid = false;
  // Each test protects the subtraction after it from wrapping. With start 0 and length 4096,
  // position 3584 holds at most 512 bytes.
  bool Holds(uint64_t at, uint32_t need) const {
    return valid && at >= start && at - start < length && length - (at - start) >= need;
  }
};

// A file position just past the user-data header, and the size that header states.
struct UserData {
  uint64_t start = 0;
  uint32_t size = 0;
};

// kUserData means that Examine has moved the candidate and it must be looked at again. kFailed
// comes with failed_ set, which is what Run tests.
enum class Look { kAccepted, kRejected, kUserData, kFailed };

// State of one search. Run moves a candidate position through the file, ReadWindow supplies the
// bytes, Examine judges them, and Take writes the accepted header into the archive.
class HeaderSearch {
 public:
  HeaderSearch(Archive* archive, uint32_t flags) : archive_(archive), flags_(flags) {}

  bool Run(ArchiveHandle* out);

 private:
  bool ReadWindow(uint64_t at);
  Look Examine(uint64_t* candidate, ArchiveHeader* header);
  bool NotArchive() {
    return Fail(Error::kArchiveNotArchive, "OpenArchive - SFILE_ERROR_NOT_ARCHIVE - %s", archive_->path.c_str());
  }
  bool Take(uint64_t offset, const ArchiveHeader& header, const UserData& userData, ArchiveHandle* out);

  Archive* archive_;
  uint32_t flags_;
  uint64_t size_ = 0;
  Window window_;
  UserData userData_;
  // Set when the last error already names the cause, so that Run returns without replacing it by
  // "not an archive".
  bool failed_ = false;
};

// False ends the whole search. Other read errors only leave an empty window, which Run treats as
// the end of the file.
bool HeaderSearch::ReadWindow(uint64_t at) {
  ArchiveFileHandle* cell = archive_->io;
  if (flags_ & kArchiveCheckLocal) {
    if (!Storage::StreamingIsRangeLocal(cell->io->coreFile, at, kWindowSize)) {
      failed_ = true;
      return Fail(Error::kArchiveNotLocal, "OpenArchive - not local");
    }
  }
  // Noted before the read, so that an older download error is not blamed on this one.
  const int32_t before = NewestRecordIndex();
  uint32_t count = 0;
  window_.start = at;
  window_.valid = true;
  if (!System_Varko::IOHandleRead(cell, window_.bytes, at, kWindowSize, &count)) {
    if (RecordSince(before, Error::kCategoryDownload, 0)) {
      failed_ = true;
      return Fail(Error::kArchiveNotLocal, "OpenArchive - HTTP error - %s", archive_->path.c_str());
    }
    count = 0;  // an unreadable window counts as empty
  }
  window_.length = count;
  return true;
}

// The window must hold at least one byte at the candidate, which Run makes sure of before calling.
Look HeaderSearch::Examine(uint64_t* candidate, ArchiveHeader* header) {
  const uint8_t* p = window_.bytes + (*candidate - window_.start);
  const uint32_t available = window_.length - uint32_t(*candidate - window_.start);
  UserDataHeader userData;
  if (ParseUserDataHeader(p, available, &userData)) {
    // A distance of 0 names the user-data header itself: following it would never end.
    if (userData.headerDistance == 0 || userData.headerDistance > ~uint64_t(0) - *candidate) return Look::kRejected;
    // Taken before the candidate moves. A user-data header at 0 with distance 1024 sends the
    // search to 1024, while the data start stays just behind the header at 0.
    userData_ = {*candidate + kUserDataHeaderSize, userData.userDataSize};
    *candidate += userData.headerDistance;
    return Look::kUserData;
  }
  if (available < 4 || ByteOrder::LoadLe32(p) != kArchiveSignature) return Look::kRejected;
  HeaderStatus status = ParseArchiveHeader(p, available, header);
  if (status == kHeaderBadMd5) {
    Record(Error::kArchiveNotArchive, "%s - Failed to validate archive header hash - %s", "s_OpenArchive",
           archive_->path.c_str());
    // An open restricted to local data does not start a repair, which would fetch the range again.
    if (flags_ & kArchiveCheckLocal) return Look::kRejected;
    if (!HandleVRKHeaderV3Error(archive_->io, *candidate, window_.start, window_.length)) return Look::kRejected;
    // The repair verified its own copy, so the window has to be loaded again before the header is
    // parsed.
    if (!ReadWindow(window_.start)) return Look::kFailed;
    if (!window_.Holds(*candidate, kHeaderSizeV3)) return Look::kRejected;
    p = window_.bytes + (*candidate - window_.start);
    status = ParseArchiveHeader(p, window_.length - uint32_t(*candidate - window_.start), header);
  }
  if (status != kHeaderAccepted) return Look::kRejected;
  // A shift of 23 or more leaves no bit of the sector size in 32 bits: nothing could be read.
  if ((header->sectorShift & 31) >= 23) return Look::kRejected;
  return PositionsFit(*header, size_) ? Look::kAccepted : Look::kRejected;
}

// Fills the archive before the tables load, so a failure here leaves it partly set and the caller
// has to discard it.
bool HeaderSearch::Take(uint64_t offset, const ArchiveHeader& header, const UserData& userData, ArchiveHandle* out) {
  Archive* a = archive_;
  a->header = header;
  a->headerOffset = offset;
  // An end beyond 64 bits is held at the largest value instead of wrapping to a small one.
  a->archiveEnd = header.archiveSize64 > ~uint64_t(0) - offset ? ~uint64_t(0) : offset + header.archiveSize64;
  a->userDataStart = userData.start;
  a->userDataSize = userData.size;
  // A shift of 3 gives sectors of 4096 bytes. Examine has already refused shifts that would give
  // 0.
  a->sectorSize = 512u << (header.sectorShift & 31);
  a->checksumFlags = kChecksumCrc32 | kChecksumMd5;
  a->compressionList.assign(1, System_SComp::Step{0x02, 0});
  // Must be set before the tables load, because table positions count from the header and not from
  // the start of the file.
  a->io->io->baseOffset = offset;
  if ((flags_ & kArchiveLoadTables) && !InitializeTables(a))
    return Fail(Error::kArchiveInitTables, "OpenArchive - INIT TABLE ERROR - %s", a->path.c_str());
  a->flags &= ~kArchiveCheckLocal;
  *out = a->handle;
  return true;
}

bool HeaderSearch::Run(ArchiveHandle* out) {
  const uint64_t fileSize = System_Varko::IOHandleGetSize(archive_->io);
  // An unknown size becomes 0, which is below the minimum, so the search ends as not an archive.
  size_ = fileSize == ~uint64_t(0) ? 0 : fileSize;
  uint64_t candidate = archive_->headerOffset;
  bool lastSearch = flags_ & kArchiveOpenLast;
  bool found = false, repairTried = false;
  uint64_t foundOffset = 0;
  ArchiveHeader foundHeader{};
  UserData foundUserData;

  for (;;) {
    // A new window starts at the candidate itself, so a header that crosses the end of the old
    // window is read in one piece.
    if (!window_.Holds(candidate, kHeaderSizeV3) && !ReadWindow(candidate)) return false;
    // The size is compared with the minimum before it is subtracted. In a file of 10000 bytes the
    // last position examined is at most 9956.
    const bool ended = window_.length < kMinimumArchive || size_ < kMinimumArchive ||
                       candidate > size_ - kMinimumArchive || !window_.Holds(candidate, 1);
    if (ended) {
      if (lastSearch && found) return Take(foundOffset, foundHeader, foundUserData, out);
      return NotArchive();
    }
    ArchiveHeader header;
    Look look = Examine(&candidate, &header);
    if (failed_) return false;
    if (look == Look::kUserData) continue;
    if (look == Look::kAccepted) {
      if (!lastSearch) return Take(candidate, header, userData_, out);
      found = true;
      foundOffset = candidate;
      foundHeader = header;
      foundUserData = userData_;
      // Search on after this archive's end; a size of 0 must still move the search forward.
      const uint64_t end = header.archiveSize64 > size_ ? size_ : candidate + header.archiveSize64;
      // Rounds up to the next step: an end at 5000 continues at 5120. The result can equal the
      // candidate when the size is 0, and the next line then moves it on by 512.
      uint64_t next = (end + kSearchStep - 1) / kSearchStep * kSearchStep;
      if (next <= candidate) next = candidate + kSearchStep;
      candidate = next;
      // User data belongs to the archive it led to and must not be attached to the next one found.
      userData_ = {};
      continue;
    }
    // Rejected.
    if (!(flags_ & kArchiveOpenHeaderAtStart)) {
      if (candidate > ~uint64_t(0) - kSearchStep) return NotArchive();
      candidate += kSearchStep;
      continue;
    }
    // Reached only when the header must be at the start. A single repair is allowed, since the
    // candidate does not move and the loop would otherwise not end.
    if (repairTried || (flags_ & kArchiveCheckLocal) ||
        !HandleVRKHeaderError(archive_->io, window_.start, window_.length))
      return NotArchive();
    repairTried = true;
    window_.valid = false;  // look again at freshly read bytes
  }
}

}  // namespace

bool s_OpenArchive(Archive* archive, uint32_t flags, ArchiveHandle* out) {
  *out = 0;
  if (!archive->io || !archive->io->io) return Fail(Error::kArchiveNotArchive, "OpenArchive - SFILE_ERROR_NOT_ARCHIVE - %s", archive->path.c_str());
  HeaderSearch search(archive, flags);
  return search.Run(out);
}

}  // namespace Corvanta::Varko
