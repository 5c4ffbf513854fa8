// Putting a backup back after a crash (or an abandoned change), before the header is searched.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/ByteOrder.h"
#include "Format/ArchiveHeader.h"
#include "IO/IOHandle.h"
#include "IO/IOStack.h"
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

bool ReadExactly(ArchiveFileHandle* cell, std::vector<uint8_t>* bytes, uint64_t position, uint32_t length) {
  bytes->assign(length, 0);
  uint32_t count = 0;
  return System_Varko::IOHandleRead(cell, bytes->data(), position, length, &count) && count == length;
}

// Why the backup does not fit the archive, or null when it does: it saved an archive header, both
// ranges lie inside the file as it is (a change only ever grows the file), and the file's header is
// the saved one with its signature cleared, as this library leaves it while it changes the archive
// (and puts it back after a failed write-back). A whole archive was not being changed: a backup
// beside it was planted, or outlived a write-back that finished, or a change that never began.
// An abort knows the change was its own: a created archive's header, which its changes leave whole,
// fits as well. *unreadable: the file could not be read to tell.
const char* Misfit(File::Handle* backup, const BackupRanges& r, ArchiveFileHandle* target, bool changedHere,
                   bool* unreadable) {
  *unreadable = false;
  const uint64_t base = target->io->baseOffset;
  const uint64_t size = System_Varko::IOHandleGetSize(target);
  if (size == ~uint64_t(0)) return *unreadable = true, "its size is unknown";
  if (r.lengthA < kHeaderSizeV0) return "it saved no archive header";
  if (r.positionA < base || r.positionA - base > size || r.lengthA > size - (r.positionA - base))
    return "the header it saved lies outside the archive";
  if (r.positionB < r.positionA + r.lengthA || r.positionB - base > size || r.lengthB > size - (r.positionB - base))
    return "the tail it saved lies outside the archive";
  std::vector<uint8_t> saved(r.lengthA), current;
  uint32_t count = r.lengthA;
  if (!File::ReadAt(backup, saved.data(), kBackupHeaderSize, &count) || count != r.lengthA ||
      !ReadExactly(target, &current, r.positionA - base, r.lengthA))
    return *unreadable = true, "its header cannot be read";
  if (ByteOrder::LoadLe32(saved.data()) != kArchiveSignature) return "it saved no archive header";
  const uint32_t signature = ByteOrder::LoadLe32(current.data());
  if (signature != 0 && !(changedHere && signature == kArchiveSignature))
    return "the archive is whole, not in the middle of a change";
  if (!std::equal(saved.begin() + 4, saved.end(), current.begin() + 4)) return "it saved another archive's header";
  return nullptr;
}

// Renames the backup out of the way (never over another file), so that it is neither applied nor
// lost; false when no free name was found.
bool SetAside(const std::string& name, std::string* setAsideAs) {
  for (int n = 1; n <= 9; ++n) {
    *setAsideAs = name + ".rejected" + (n > 1 ? "-" + std::to_string(n) : std::string());
    if (File::GetFileType(setAsideAs->c_str()) == File::kTypeNone)
      return File::Move(name.c_str(), setAsideAs->c_str());
  }
  return false;
}

bool Apply(File::Handle* backup, const BackupRanges& r, ArchiveFileHandle* target) {
  const uint64_t base = target->io->baseOffset;
  const CopyEnd fromBackup{nullptr, backup}, toArchive{target, nullptr};
  return CopyRange(fromBackup, toArchive, kBackupHeaderSize + uint64_t(r.lengthA), r.positionB - base, r.lengthB) &&
         CopyRange(fromBackup, toArchive, kBackupHeaderSize, r.positionA - base, r.lengthA) &&
         SetArchiveFileSize(target, r.positionB + r.lengthB - base) && FlushArchiveFile(target);
}

}  // namespace

bool Restore(ArchiveFileHandle* cell, bool changedHere) {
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
  bool unreadable = false;
  if (const char* why = Misfit(backup, ranges, target, changedHere, &unreadable)) {
    (void)System_Varko::ReleaseIOHandle(&writable);  // only read
    (void)File::Close(backup);
    if (unreadable)
      return Fail(Error::kArchiveIoFailed, "WriteCache::Restore - %s: %s; the backup is kept", fileName, why);
    // Applying it would write over the archive with what was never its own; deleting it could lose
    // the only copy of an archive's old state.
    std::string setAsideAs;
    if (SetAside(name, &setAsideAs))
      PrintStderr("WriteCache::Restore - the backup %s does not fit %s (%s); set aside unapplied as %s\n",
                  name.c_str(), fileName, why, setAsideAs.c_str());
    else
      PrintStderr("WriteCache::Restore - the backup %s does not fit %s (%s); left unapplied\n", name.c_str(),
                  fileName, why);
    return true;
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
