// Putting a backup back after a crash (or an abandoned change), before the header is searched.
#include <cstring>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/VarkoIO.h"
#include "IO/IOStack.h"
#include "IO/IOHandle.h"
#include "Registry/Registry.h"
#include "Write/ArchiveIO.h"
#include "WriteCache/BackupFormat.h"
#include "WriteCache/WriteCache.h"

namespace Corvanta::Varko::WriteCache {
namespace {

constexpr uint32_t kPathSize = 1024;

bool SameFile(const char* a, const char* b) {
  char absoluteA[kPathSize], absoluteB[kPathSize];
  if (!File::GetAbsolutePath(a, absoluteA, sizeof absoluteA, true) ||
      !File::GetAbsolutePath(b, absoluteB, sizeof absoluteB, true))
    return std::strcmp(a, b) == 0;
  return std::strcmp(absoluteA, absoluteB) == 0;
}

// An archive of this process that has changed the file and not written it back yet: the backup is
// its own, and putting it back would destroy what it is doing.
bool HeldWithPendingChanges(const char* fileName) {
  for (const ArchiveSlot& slot : GetRegistry()->slots) {
    Archive* archive = TryGetArchivePtr(slot.handle.load(std::memory_order_acquire));
    if (!archive) continue;
    bool held = archive->writeBack && archive->io && SameFile(SFileGetFileName(archive->io), fileName);
    (void)ReleaseArchivePtr(archive);
    if (held) return true;
  }
  return false;
}

// The backup's ranges when the file is whole: its size and digest match.
bool ReadWholeBackup(File::Handle* backup, BackupRanges* ranges) {
  uint8_t header[kBackupHeaderSize];
  uint32_t count = kBackupHeaderSize;
  if (!File::ReadAt(backup, header, 0, &count) || count != kBackupHeaderSize) return false;
  *ranges = LoadBackupHeader(header);
  File::Info info{};
  if (!File::GetInfo(backup, &info) || info.size != ranges->DigestOffset() + kBackupDigestSize) return false;
  uint8_t stored[kBackupDigestSize], computed[kBackupDigestSize];
  count = kBackupDigestSize;
  if (!File::ReadAt(backup, stored, int64_t(ranges->DigestOffset()), &count) || count != kBackupDigestSize)
    return false;
  return DigestOfBackup(backup, ranges->DigestOffset(), computed) && std::memcmp(stored, computed, 16) == 0;
}

bool Writable(ArchiveFileHandle* cell) { return cell->io->coreFile && (cell->io->openMode & File::kModeWrite); }

bool Apply(File::Handle* backup, const BackupRanges& r, ArchiveFileHandle* target) {
  const uint64_t base = target->io->baseOffset;
  if (r.positionA < base || r.positionB < base || r.positionB > ~uint64_t(0) - r.lengthB) return false;
  const CopyEnd fromBackup{nullptr, backup}, toArchive{target, nullptr};
  return CopyRange(fromBackup, toArchive, kBackupHeaderSize + uint64_t(r.lengthA), r.positionB - base, r.lengthB) &&
         CopyRange(fromBackup, toArchive, kBackupHeaderSize, r.positionA - base, r.lengthA) &&
         SetArchiveFileSize(target, r.positionB + r.lengthB - base) && FlushArchiveFile(target);
}

}  // namespace

bool Restore(ArchiveFileHandle* cell) {
  if (!cell || !cell->io) return true;
  const char* fileName = SFileGetFileName(cell);
  if (!*fileName) return true;
  std::string name;
  BackupFileName(&name, fileName);
  if (!File::IsFile(name.c_str())) return true;
  if (HeldWithPendingChanges(fileName)) return true;

  File::Handle* backup = nullptr;
  if (!File::Open(name.c_str(), File::kModeReadExisting, &backup))
    return Fail(Error::kArchiveIoFailed, "WriteCache::Restore - cannot open %s", name.c_str());
  BackupRanges ranges{};
  if (!ReadWholeBackup(backup, &ranges)) {
    // Damaged: applying it would corrupt the archive. It is of no further use.
    (void)File::Close(backup);
    (void)File::Delete(name.c_str());
    PrintStderr("WriteCache::Restore - damaged backup removed unapplied: %s\n", name.c_str());
    return true;
  }
  ArchiveFileHandle* target = cell;
  ArchiveFileHandle* writable = nullptr;
  if (!Writable(cell)) {
    if (!System_Varko::OpenFileIO(fileName, System_Varko::kOpenFileReadWrite, fileName, &writable)) {
      (void)File::Close(backup);
      return Fail(Error::kArchiveIoFailed, "WriteCache::Restore - cannot write %s; the backup is kept", fileName);
    }
    target = writable;
  }
  bool restored = Apply(backup, ranges, target);
  bool closed = System_Varko::ReleaseIOHandle(&writable);
  (void)File::Close(backup);
  if (!restored || !closed)
    return Fail(Error::kArchiveIoFailed, "WriteCache::Restore - restoring %s failed; the backup is kept", fileName);
  (void)File::Delete(name.c_str());
  if (target != cell) {
    // The caller's handle knew the file's size before the cut: make it look again.
    System_Varko::IORequest reopen = System_Varko::MakeIORequest(System_Varko::kIOReopen, cell->io);
    if (!System_Varko::SendIORequest(cell->io, &reopen))
      PrintStderr("WriteCache::Restore - reopening %s after the restore failed\n", name.c_str());
  }
  return true;
}

}  // namespace Corvanta::Varko::WriteCache
