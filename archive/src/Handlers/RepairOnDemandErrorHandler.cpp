// The repair-on-demand handler: damaged ranges of a streamed archive are fetched again and read
// once more; a damaged file of a cache archive that is not streamed is purged, and the range read
// from an identical copy (the same MD5) that the archive chain finds elsewhere. Another version of
// the file never stands in for the damaged one.
#include <strings.h>

#include <cstring>
#include <string>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/StorageHooks.h"
#include "Corvanta/Error.h"
#include "Files/Files.h"
#include "Handlers/ErrorHandler.h"
#include "Handlers/IOHandler.h"
#include "IO/IOStack.h"
#include "Repair/Repair.h"

namespace Corvanta::Varko {
namespace {

// Reads tried by RepairFile after the range is marked absent; the range is marked once, not before
// each try.
constexpr int kRereadAttempts = 3;

// The length test comes first so that the pointer never starts before the string: "a.WAV" matches
// whatever its case, while "wav" has only three characters and is refused.
bool EndsWithWav(const char* name) {
  const size_t length = std::strlen(name);
  return length >= 4 && strcasecmp(name + length - 4, ".wav") == 0;
}

// A read of the handler's source at its base position + offset.
bool RereadSource(System_Varko::IOHandler* handler, void* buffer, uint64_t offset, uint32_t length) {
  // This sends the request straight to the source's stack instead of through the handler's virtual
  // ReadData, so a sectored file's table comes back as stored bytes. A short read counts as a
  // failure.
  System_Varko::IOHandle* source = handler->Source();
  if (!source || handler->BasePosition() == System_Varko::kNoBasePosition) return false;
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIORead, source);
  request.buffer = buffer;
  request.offset = handler->BasePosition() + offset;
  request.length = length;
  return System_Varko::SendIORequest(source, &request) && request.length == length;
}

// A read through a raw-MD5 handle's own base handler, relative to the file's stored data.
bool RereadStored(System_Varko::IOHandle* handle, void* buffer, uint64_t offset, uint32_t length) {
  // readEntry takes the wanted count and hands back the count read, so a local copy is passed and
  // compared with length afterwards.
  uint32_t count = length;
  return handle->readEntry && handle->readEntry(handle->handler, buffer, offset, &count) && count == length;
}

}  // namespace

bool VrkRepairOnDemandErrorHandler::HandleInitSectorTableError(System_Varko::IOHandle* handle, void* buffer,
                                                                uint64_t offset, uint32_t length) {
  return RepairFile(handle, buffer, offset, length);
}

// No range is marked for fetching here, since the file is not streamed; the repair goes directly
// to purging it and reading a copy.
bool VrkRepairOnDemandErrorHandler::HandleNonStreamableFileError(System_Varko::IOHandle* handle, void* buffer,
                                                                  uint64_t offset, uint32_t length) {
  return RepairCacheFile(handle, buffer, offset, length);
}

// Works in two steps: the damaged range is marked absent in the archive's storage, then the same
// range is read again into the caller's buffer. True says only that the read delivered all the
// bytes; their content is not checked here.
bool VrkRepairOnDemandErrorHandler::RepairFile(System_Varko::IOHandle* handle, void* buffer, uint64_t offset,
                                               uint32_t length) {
  const std::string context = ErrorContext(handle);
  const char* file = context.c_str();
  const long long at = (long long)offset;
  const int count = int(length);
  LogRepairOnDemand("Detected VRK sector table error: file = %s, offset = %lld, length = %d\n", file, at, count);
  const Archive* archive = handle ? handle->archive : nullptr;
  System_Varko::IOHandle* archiveFile = archive && archive->io ? archive->io->io : nullptr;
  // Raw-chunk archives are repaired chunk by chunk, by their raw-MD5 handles.
  if (!archiveFile || !handle->handler || archive->header.rawChunkSize > 0) return false;
  // Marking a range absent needs storage that can be written, so a read-only file ends the repair
  // before anything is changed.
  if (!Storage::HasWritableStorage(archiveFile->coreFile)) {
    LogRepairOnDemand("Could not repair because the storage file (\"%s\") is readonly.\n", file);
    return false;
  }
  LogRepairOnDemand("Detected corruption of %s in section: offset = %lld, length = %d\n", file, at, count);
  // The storage call takes a position in the core file, so the archive's base offset and the
  // entry's position are both added: with base 512, entry position 4096 and offset 16, the range
  // starts at 4624.
  const uint64_t position = archiveFile->baseOffset + handle->entry.position + offset;
  if (!Storage::MarkRangeAbsent(archiveFile->coreFile, position, length)) {
    LogRepairOnDemand("Failed to make remote the section: file = %s, offset = %lld, length = %d\n", file, at, count);
    Record(Error::kArchiveFileInvalid, "%s - Failed to make remote the section: file = %s, offset = %lld, length = %d",
           "RepairFile", file, at, count);
    // A failed mark is the one case that falls back to the cache repair; the earlier exits and
    // failed rereads return false without purging the file.
    return RepairCacheFile(handle, buffer, offset, length);
  }
  LogRepairOnDemand("Successfully made remote the section: file = %s, offset = %lld, length = %d\n", file, at, count);
  for (int attempt = 0; attempt < kRereadAttempts; ++attempt) {
    if (RereadSource(handle->handler, buffer, offset, length)) {
      LogRepairOnDemand("Successfully re-read the bad section: file = %s, offset = %lld, length = %d\n", file, at,
                        count);
      return true;
    }
    Record(Error::kArchiveFileInvalid, "%s - Failed to re-read the bad section: file = %s, offset = %lld, length = %d",
           "RepairFile", file, at, count);
    LogRepairOnDemand("Failed to re-read the bad section: file = %s, offset = %lld, length = %d\n", file, at, count);
  }
  return false;
}

// Chunk and digest are both refetched, because either may be the damaged one. The data comes first
// and each step must succeed before the next. True leaves the verdict to the caller, who compares
// the two again.
bool VrkRepairOnDemandErrorHandler::HandleMD5BlockError(System_Varko::IOHandle* handle, void* data,
                                                         uint64_t storedSize, uint64_t chunkIndex, uint32_t chunkSize,
                                                         uint32_t length, uint8_t* expected) {
  const std::string context = ErrorContext(handle);
  const char* file = context.c_str();
  const long long block = (long long)chunkIndex;
  LogRepairOnDemand("Detected corruption in %s for MD5 block #%lld, amount = %d\n", file, block, int(length));
  System_Varko::IOHandle* source = handle && handle->handler ? handle->handler->Source() : nullptr;
  // Only a streamed source can supply the bytes again; for any other one the mismatch stands.
  if (!source || !Storage::IsStreamedFile(source->coreFile)) return false;

  // Chunks lie back to back from the start of the stored data, so chunk 3 of 16384-byte chunks
  // starts at 49152. The length is passed separately because a chunk may be shorter than
  // chunkSize.
  const uint64_t offset = chunkIndex * chunkSize;
  if (!MarkOffsetRemote(handle, offset, length)) {
    LogRepairOnDemand("MarkOffsetRemote failed to mark the data as remote (file = %s, block #%lld, amount = %d)\n", file,
                      block, int(length));
    Record(Error::kArchiveFileInvalid, "%s - MarkOffsetRemote error (file = %s, block #%lld, amount = %d)",
           "HandleMD5BlockError", file, block, int(length));
    return false;
  }
  if (!RereadStored(handle, data, offset, length)) {
    LogRepairOnDemand("Failed to re-read data (file = %s, offset = %lld, length = %u)\n", file, (long long)offset,
                      length);
    Record(Error::kArchiveFileInvalid, "%s - Failed to re-read data (file = %s, offset = %lld, length = %u)",
           "HandleMD5BlockError", file, (long long)offset, length);
    return false;
  }
  LogRepairOnDemand("Succeeded to re-read data (file = %s, offset = %lld, length = %u)\n", file, (long long)offset,
                    length);

  // The digests follow the stored data, 16 bytes for each chunk: with 100000 stored bytes, the
  // digest of chunk 3 is at 100048.
  const uint64_t digestAt = storedSize + chunkIndex * 16;
  if (!MarkOffsetRemote(handle, digestAt, 16)) {
    LogRepairOnDemand("MarkOffsetRemote failed to mark the MD5 as remote (file = %s, block #%lld, amount = %d)\n", file,
                      block, int(length));
    Record(Error::kArchiveFileInvalid, "%s - Failed to mark the MD5 as remote (file = %s, block #%lld, amount = %d)",
           "HandleMD5BlockError", file, block, int(length));
    return false;
  }
  // The new digest overwrites the caller's entry in place. The chunk in data has already been
  // replaced by now, so a failure here still leaves the buffer changed.
  if (!RereadStored(handle, expected, digestAt, 16)) {
    LogRepairOnDemand("Failed to re-read MD5 (file = %s, offset = %lld, length = %ud)\n", file, (long long)digestAt,
                      16u);
    Record(Error::kArchiveFileInvalid, "%s - Failed to re-read data (file = %s, offset = %lld, length = %u)",
           "HandleMD5BlockError", file, (long long)digestAt, 16u);
    return false;
  }
  LogRepairOnDemand("Succeeded to re-read MD5 (file = %s, offset = %lld, length = %u)\n", file, (long long)digestAt,
                    16u);
  return true;
}

// The order matters: the damaged file is removed before the name is opened again, so that the
// search does not simply find it once more. The purge is not undone when a later step fails.
bool VrkRepairOnDemandErrorHandler::RepairCacheFile(System_Varko::IOHandle* handle, void* buffer, uint64_t offset,
                                                    uint32_t length) {
  if (!handle || !handle->archive) return false;
  const std::string name = handle->name ? handle->name : "";
  // Only a cache archive holds copies that may be given up; any other archive keeps its file.
  if (!IsInCacheArchive(handle)) {
    LogRepairOnDemand("Not deleting %s: its archive is not a cache archive\n", name.c_str());
    Record(Error::kArchiveFileInvalid, "%s - %s is not in a cache archive", "RepairCacheFile", name.c_str());
    return false;
  }
  // The archive the file was found in is preferred for the removal; the owner archive's handle
  // serves when none was noted.
  const ArchiveHandle from = handle->foundIn ? handle->foundIn : handle->archive->handle;
  uint8_t md5[16];
  // The digest is copied before the removal, so the search for a replacement does not depend on
  // what the entry holds afterwards.
  std::memcpy(md5, handle->entry.md5, sizeof md5);
  // Only kFileResultArchived counts as removed; any other result is treated as a failed deletion.
  const bool removed = SFileRemoveFile(from, name.c_str(), 0) == kFileResultArchived;
  // A WAV file is purged but not reloaded, so this read fails even when the deletion succeeds.
  if (EndsWithWav(name.c_str())) {
    if (removed)
      LogRepairOnDemand("Deleted and skipped reloading cached WAV file %s\n", name.c_str());
    else
      Record(Error::kArchiveFileInvalid, "%s -  Failed to delete %s", "RepairCacheFile", name.c_str());
    return false;
  }
  if (!removed) {
    LogRepairOnDemand("Failed to delete %s\n", name.c_str());
    Record(Error::kArchiveFileInvalid, "%s -  Error in deleting %s", "RepairCacheFile", name.c_str());
    return false;
  }
  LogRepairOnDemand("Successfully deleted %s\n", name.c_str());
  // The copy must be this version of the file: without its MD5 no copy can be told to be one.
  ArchiveFileHandle* copy = nullptr;
  // HasMd5 is tested first, so without a digest no open is attempted. The digest is passed to the
  // open to restrict it to an identical copy.
  if (!HasMd5(md5) || SFileOpenFileEx(0, name.c_str(), md5, 0, &copy, nullptr, -1) == kFileResultFailed) {
    LogRepairOnDemand("Failed to reopen %s\n", name.c_str());
    return false;
  }
  SFileSetFilePointer(copy, int64_t(offset) < 0 ? 0 : int64_t(offset), kSeekBegin);
  uint32_t count = 0;
  // The outcome is kept in a variable so that the copy is closed on both paths. A copy that
  // delivers fewer than length bytes is a failure, though it may already have written part of the
  // buffer.
  const bool read = SFileReadFile(copy, buffer, length, &count) && count == length;
  (void)SFileCloseFile(copy);  // opened for reading only: its close loses nothing
  if (!read) {
    LogRepairOnDemand("Failed to reload %s\n", name.c_str());
    return false;
  }
  LogRepairOnDemand("Successfully reloaded %s\n", name.c_str());
  return true;
}

}  // namespace Corvanta::Varko
