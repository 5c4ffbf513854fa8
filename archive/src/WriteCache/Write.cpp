// Making the backup before an archive's first change.
#include <algorithm>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Format/HeaderCodec.h"
#include "IO/IOHandle.h"
#include "Tables/Tables.h"
#include "WriteCache/BackupFormat.h"
#include "WriteCache/WriteCache.h"

namespace Corvanta::Varko::WriteCache {
namespace {

uint32_t HeaderAreaSize(uint16_t version) {
  return version == 0 ? kHeaderSizeV0 : version < 3 ? kHeaderSizeV1 : kHeaderSizeV3;
}

// The lowest archive position the change may write over: the special files, which it deletes, and
// the tables, which it writes anew after the last file.
uint64_t TailStart(Archive* archive) {
  const ArchiveHeader& h = archive->header;
  const uint64_t archiveSize = h.archiveSize64;
  uint64_t lowest = archiveSize;
  auto consider = [&](uint64_t position) {
    if (position != 0 && position < lowest) lowest = position;
  };
  if (!archive->hashTable.empty() || archive->bet) {
    for (const char* name : {"(attributes)", "(listfile)", "(signature)"}) {
      uint64_t position = GetFilePositionByName(archive, name);
      if (position != kNoFilePosition) consider(position);
    }
  }
  consider(HashTablePosition(h));
  consider(BlockTablePosition(h));
  consider(h.hiBlockTablePos);
  if (h.formatVersion >= 2) {
    consider(h.hetTablePos);
    consider(h.betTablePos);
  }
  // Nothing at or inside the header: its own range holds that.
  return std::max<uint64_t>(lowest, HeaderAreaSize(h.formatVersion));
}

bool Failed(File::Handle* backup, const std::string& name, const char* why, const char* archivePath) {
  (void)File::Close(backup);
  (void)File::Delete(name.c_str());
  return Fail(Error::kArchiveIoFailed, "WriteCache::Write - %s - %s", why, archivePath);
}

}  // namespace

bool Write(Archive* archive) {
  const char* fileName = SFileGetFileName(archive->io);
  if (!archive->io || !*fileName || archive->writeBack || !(archive->flags & kArchiveWritable)) return false;
  const uint64_t base = archive->io->io->baseOffset;
  BackupRanges ranges{};
  ranges.positionA = archive->headerOffset;
  ranges.lengthA = HeaderAreaSize(archive->header.formatVersion);
  const uint64_t tail = TailStart(archive);
  const uint64_t end = archive->header.archiveSize64 > tail ? archive->header.archiveSize64 : tail;
  if (end - tail > UINT32_MAX || archive->headerOffset > ~uint64_t(0) - end)
    return Fail(Error::kArchiveIoFailed, "WriteCache::Write - the tail does not fit a backup - %s",
                archive->path.c_str());
  ranges.positionB = archive->headerOffset + tail;
  ranges.lengthB = uint32_t(end - tail);

  std::string name;
  BackupFileName(&name, fileName);
  File::Handle* backup = nullptr;
  if (!File::Open(name.c_str(), File::kModeCreateNew, &backup))
    return Fail(Error::kArchiveIoFailed, "WriteCache::Write - cannot create %s", name.c_str());
  // The archive's cell counts from its base offset; the backup keeps file offsets. The header area
  // is kept in memory too: a write-back that fails puts it back.
  const CopyEnd fromArchive{archive->io, nullptr}, toBackup{nullptr, backup};
  std::vector<uint8_t> headerArea(ranges.lengthA);
  uint32_t count = ranges.lengthA;
  if (ranges.positionA < base || ranges.positionB < base ||
      !System_Varko::IOHandleRead(archive->io, headerArea.data(), ranges.positionA - base, ranges.lengthA, &count) ||
      count != ranges.lengthA || !File::WriteAt(backup, headerArea.data(), kBackupHeaderSize, &count) ||
      count != ranges.lengthA ||
      !CopyRange(fromArchive, toBackup, ranges.positionB - base, kBackupHeaderSize + ranges.lengthA, ranges.lengthB))
    return Failed(backup, name, "copying the archive failed", archive->path.c_str());
  uint8_t header[kBackupHeaderSize];
  StoreBackupHeader(ranges, header);
  count = kBackupHeaderSize;
  if (!File::WriteAt(backup, header, 0, &count) || count != kBackupHeaderSize)
    return Failed(backup, name, "writing the header failed", archive->path.c_str());
  uint8_t digest[kBackupDigestSize];
  count = kBackupDigestSize;
  if (!DigestOfBackup(backup, ranges.DigestOffset(), digest) ||
      !File::WriteAt(backup, digest, int64_t(ranges.DigestOffset()), &count) || count != kBackupDigestSize)
    return Failed(backup, name, "writing the digest failed", archive->path.c_str());
  if (!File::Close(backup)) {
    (void)File::Delete(name.c_str());
    return Fail(Error::kArchiveIoFailed, "WriteCache::Write - closing %s failed", name.c_str());
  }
  // Below the tail the backup holds nothing: the change must not write there.
  archive->backupFloor = tail;
  archive->savedHeader = std::move(headerArea);
  return true;
}

}  // namespace Corvanta::Varko::WriteCache
