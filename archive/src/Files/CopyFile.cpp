// Copying an open file into another archive: its stored bytes unchanged when the two archives
// agree, else its content through the target's own layers.
#include <algorithm>

#include "Archive/Archive.h"
#include "Archive/Errors.h"
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/Error.h"
#include "Files/Files.h"
#include "Files/InlineBuffer.h"
#include "IO/IOStack.h"
#include "Registry/Registry.h"

using namespace Corvanta::Varko;

namespace {

// Copies a file between archives in pieces, in one of two ways. SFileCopyFile tries the fast way
// when the conditions for it hold: it reads the stored bytes through the source archive's own
// handle. If that is ruled out or fails, the slow way reads the content through the file's handle.
// Both create the target file first and then write from its offset 0 upwards; a read, write or
// close that fails takes the new name out of the target again.
constexpr uint64_t kCopyChunk = 131072;

bool CopyFailed(const char* line, uint32_t code, const char* record) {
  PrintStderr("%s", line);
  return Fail(code, "%s", record);
}

// The request carries its own offset, so the handle's position is moved by hand, and only after a
// write that succeeded.
bool WriteAt(ArchiveFileHandle* cell, const void* buffer, uint64_t offset, uint32_t length) {
  System_Varko::IORequest request = System_Varko::MakeIORequest(System_Varko::kIOWrite, cell->io);
  request.buffer = const_cast<void*>(buffer);
  request.offset = offset;
  request.length = length;
  if (!System_Varko::SendIORequest(cell->io, &request)) return false;
  cell->io->position = offset + length;
  return true;
}

// Closes a copy that failed and takes its name back out of the target.
void Discard(ArchiveFileHandle* created, ArchiveHandle target, const char* name, uint32_t flags) {
  (void)SFileCloseFile(created);  // the copy failed already
  if (flags & kOpenLooseFileName)
    (void)SFileRemoveFile(target, name, kOpenLooseWholeName | kOpenNoArchives);  // the loose file, if any
  else
    RemoveCreatedEntry(target, name);
}

}  // namespace

// Stored bytes can only be taken whole, so a start offset rules this way out, as do a delta target
// and an encrypted source. The sector sizes must match because the stored sectors are not cut
// anew: 10000 bytes are three sectors of 4096 but two of 8192.
bool SFileCanCopyFileFast(ArchiveFileHandle* source, ArchiveHandle target, uint32_t flags, uint64_t startOffset) {
  if ((flags & kFileDelta) || startOffset != 0 || !source || !source->io) return false;
  const System_Varko::IOHandle* file = source->io;
  if ((file->entry.flags & kFileEncryptMask) || !file->archive) return false;
  ArchiveRef from, to;
  if (!from.Acquire(file->archive->handle) || !to.Acquire(target)) return false;
  return from->io && to->io && from->sectorSize == to->sectorSize;
}

namespace System_Varko {

bool CopyFileFast(ArchiveFileHandle* source, ArchiveHandle target, const char* name, uint32_t flags) {
  const IOHandle* file = source ? source->io : nullptr;
  if (!file || !file->archive || !file->archive->handle)
    return CopyFailed("System_Varko::CopyFileFast: sourceFile->GetOwnerArchive() returned NULL\n",
                      SFILE_ERROR_NOT_ARCHIVE, "InternalCopyFileFast - SFILE_ERROR_NOT_ARCHIVE");
  const uint64_t stored = SFileGetFileCompressedSize(source);
  // All bits set means the size could not be told. The upper limit is there because
  // SFileCreateFile is given the size as 32 bits.
  if (stored == ~uint64_t(0) || stored > ~uint32_t(0))
    return CopyFailed("System_Varko::CopyFileFast: sourceFile->GetFileCompressedSize() failed\n",
                      SFILE_ERROR_INVALID_HANDLE, "System_Varko::CopyFileFast - SFILE_ERROR_INVALID_HANDLE");
  ArchiveRef from;
  ArchiveFileHandle* archiveFile = nullptr;
  // The reference keeps the source archive open while its raw bytes are read.
  if (!from.Acquire(file->archive->handle) || !SFileGetArchiveIOHandle(from->handle, &archiveFile))
    return CopyFailed("System_Varko::CopyFileFast: sourceFile->GetOwnerArchive() returned NULL\n",
                      SFILE_ERROR_NOT_ARCHIVE, "InternalCopyFileFast - SFILE_ERROR_NOT_ARCHIVE");
  uint32_t savedChecksums = 0;
  // The raw bytes are no content to compute sums over; the source's sums come with its entry.
  if (!SFileGetChecksumFlags(target, &savedChecksums)) {
    (void)ReleaseIOHandle(&archiveFile);  // only read
    return CopyFailed("System_Varko::CopyFileFast: SFileGetChecksumFlags() failed\n", SFILE_ERROR_NOT_ARCHIVE,
                      "System_Varko::CopyFileFast - SFILE_ERROR_NOT_ARCHIVE");
  }
  // The setting belongs to the target archive, not to the one file, so from here on every path
  // must reach the call near the end that puts the saved flags back.
  if (!SFileSetChecksumFlags(target, 0)) {
    (void)ReleaseIOHandle(&archiveFile);  // only read
    return CopyFailed("System_Varko::CopyFileFast: SFileSetChecksumFlags() failed\n", SFILE_ERROR_NOT_ARCHIVE,
                      "System_Varko::CopyFileFast - SFILE_ERROR_NOT_ARCHIVE");
  }
  // A copy by value: the reads below count from this position, whatever creating the new file
  // changes.
  const FileEntry entry = file->entry;
  ArchiveFileHandle* created = nullptr;
  // The file is created with the stored size, and without the single unit and compress flags,
  // since the bytes to be written are already in their stored form. The source's entry is handed
  // over before the first write.
  bool ok = SFileCreateFile(target, name, uint32_t(stored), flags & ~(kFileSingleUnit | kFileCompress), &created);
  if (!ok) {
    CopyFailed("System_Varko::CopyFileFast: SFileCreateFile() failed\n", SFILE_ERROR_CANNOT_CREATE_COPY_FILE,
               "System_Varko::CopyFileFast - SFILE_ERROR_CANNOT_CREATE_COPY_FILE");
  } else {
    SFileSetFileEntry(created, &entry);
    InlineBuffer<uint8_t, 4096> buffer;
    const uint64_t chunk = std::min(stored, kCopyChunk);
    ok = buffer.Resize(size_t(chunk));
    // With 300000 stored bytes the pieces are 131072, 131072 and 37856. With none the chunk is 0
    // too, but the loop is not entered, so it cannot spin on a zero step.
    for (uint64_t at = 0; ok && at < stored; at += chunk) {
      const uint32_t n = uint32_t(std::min(chunk, stored - at));
      uint32_t count = 0;
      // The source offset counts from the entry's position in the archive, the target offset from
      // the start of the new file. A short read counts as a failure.
      if (!IOHandleRead(archiveFile, buffer.Data(), entry.position + at, n, &count) || count != n) {
        ok = CopyFailed("System_Varko::CopyFileFast: Read() failed\n", SFILE_ERROR_COPY_READ_FAILED,
                        "System_Varko::CopyFileFast - SFILE_ERROR_COPY_READ_FAILED");
      } else if (!WriteAt(created, buffer.Data(), at, n)) {
        ok = CopyFailed("System_Varko::CopyFileFast: Write() failed\n", SFILE_ERROR_COPY_WRITE_FAILED,
                        "System_Varko::CopyFileFast - SFILE_ERROR_COPY_WRITE_FAILED");
      }
    }
    if (!ok) {
      Discard(created, target, name, flags);
    } else if (!SFileCloseFile(created)) {
      ok = CopyFailed("System_Varko::CopyFileFast: Write() failed\n", SFILE_ERROR_COPY_WRITE_FAILED,
                      "System_Varko::CopyFileFast - SFILE_ERROR_COPY_WRITE_FAILED");
      // The handle has already gone to SFileCloseFile, so only the entry is removed; Discard would
      // close it a second time.
      RemoveCreatedEntry(target, name);
    }
  }
  // Runs after success and failure alike. If the flags cannot be put back, the copy is reported as
  // failed even though the file was written.
  if (!SFileSetChecksumFlags(target, savedChecksums)) ok = false;
  (void)ReleaseIOHandle(&archiveFile);  // only read
  return ok;
}

}  // namespace System_Varko

namespace Corvanta::Varko {

bool InternalCopyFileSlow(ArchiveFileHandle* source, ArchiveHandle target, const char* name, uint32_t flags,
                          uint64_t startOffset) {
  const uint64_t size = SFileGetFileSize(source);
  if (size == ~uint64_t(0)) return false;
  if (size > ~uint32_t(0))
    return CopyFailed("InternalCopyFileSlow: source file is too large\n", SFILE_ERROR_FILE_INVALID,
                      "InternalCopyFileSlow - SFILE_ERROR_FILE_INVALID");
  ArchiveFileHandle* created = nullptr;
  if (!SFileCreateFile(target, name, uint32_t(size), flags, &created))
    return CopyFailed("InternalCopyFileSlow: SFileCreateFile() failed\n", SFILE_ERROR_CANNOT_CREATE_COPY_FILE,
                      "InternalCopyFileSlow - SFILE_ERROR_CANNOT_CREATE_COPY_FILE");
  const uint64_t chunk = std::min(size, kCopyChunk);
  InlineBuffer<uint8_t, 4096> buffer;
  // The target file exists by now, so a buffer that cannot be had skips the loop and ends in
  // Discard like a failed read.
  bool ok = buffer.Resize(size_t(chunk));
  // Reads start at the start offset, writes at 0. With a size of 300000 and a start of 100000,
  // 131072 bytes go to 0 and the last 68928 to 131072. A start at or past the size copies nothing.
  for (uint64_t at = startOffset; ok && at < size; at += chunk) {
    const uint32_t n = uint32_t(std::min(chunk, size - at));
    uint32_t count = 0;
    if (!System_Varko::IOHandleRead(source, buffer.Data(), at, n, &count) || count != n)
      ok = CopyFailed("InternalCopyFileSlow: Read() failed\n", SFILE_ERROR_COPY_READ_FAILED,
                      "InternalCopyFileSlow - SFILE_ERROR_COPY_READ_FAILED");
    else if (!WriteAt(created, buffer.Data(), at - startOffset, n))
      ok = CopyFailed("InternalCopyFileSlow: Write() failed\n", SFILE_ERROR_COPY_WRITE_FAILED,
                      "InternalCopyFileSlow - SFILE_ERROR_COPY_WRITE_FAILED");
  }
  if (!ok) {
    Discard(created, target, name, flags);
    return false;
  }
  // The close is part of the copy: a delta file, for one, gets its metadata block only then, and
  // fails here if its patch was not written completely.
  if (!SFileCloseFile(created)) {
    RemoveCreatedEntry(target, name);
    return CopyFailed("InternalCopyFileSlow: Write() failed\n", SFILE_ERROR_COPY_WRITE_FAILED,
                      "InternalCopyFileSlow - SFILE_ERROR_COPY_WRITE_FAILED");
  }
  return true;
}

}  // namespace Corvanta::Varko

bool SFileCopyFile(ArchiveFileHandle* source, ArchiveHandle target, const char* name, uint32_t flags,
                   uint64_t startOffset) {
  // A failed fast copy is not the end: it falls through to the slow way under the same name. A
  // loose file goes to the slow way at once.
  if (!(flags & kOpenLooseFileName) && SFileCanCopyFileFast(source, target, flags, startOffset) &&
      System_Varko::CopyFileFast(source, target, name, flags))
    return true;
  return InternalCopyFileSlow(source, target, name, flags, startOffset);
}
