// Open files of the archive library below the SFile calls: disk files, memory buffers and
// enciphered files opened through the IO stack, and the small operations on their cells.
//
// Every open routine hands out a new ArchiveFileHandle cell holding one reference to its IOHandle;
// SFileCloseFile (or ReleaseIOHandle) gives it back. A handle is used by one thread at a time unless
// it was opened with the lock layer.
#pragma once
#include <cstdint>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/ByteBuffer.h"

namespace System_Varko {

// SFile open flags of OpenFileIO.
constexpr uint32_t kOpenFileRead = 0x1;
constexpr uint32_t kOpenFileReadWrite = 0x4;
constexpr uint32_t kOpenFileLock = 0x20;
constexpr uint32_t kOpenFileEmptyLayers = 0x40;
constexpr uint32_t kOpenFileBlockChecksums = 0x80;
constexpr uint32_t kOpenFileDiskRefresh = 0x8000;

// Opens a disk file through the IO stack (disk layer, plus the lock, block-checksum and empty
// layers the flags ask for). *out is null on failure; the core file API has reported why.
[[nodiscard]] bool OpenFileIO(const char* path, uint32_t flags, const char* name, ArchiveFileHandle** out);
// A plain disk file, read and write: the disk layer, plus the lock layer for 0x20. It is created
// exclusively (an existing file fails the open), or created or truncated when flags has 0x1.
[[nodiscard]] bool OpenDiskFileIO(const char* path, uint32_t flags, ArchiveFileHandle** out);
// A memory file over the caller's buffer (which must outlive the handle), or over a buffer of
// 32768 bytes of its own when `buffer` is null.
[[nodiscard]] bool OpenMemoryIO(ArchiveFileHandle** out, Corvanta::Util::ByteBuffer* buffer);
// A disk file read and written through Salsa20 with the given key (16 or 32 bytes; a length below
// 1 opens it unenciphered) and the lock layer. A key the cipher refuses fails the open.
[[nodiscard]] bool OpenKeyedFileIO(const char* path, uint32_t openMode, const uint8_t* key, int32_t keyLength,
                                   ArchiveFileHandle** out);

// Reads at an absolute position of the file; *count (optional) receives the bytes read.
[[nodiscard]] bool IOHandleRead(ArchiveFileHandle* cell, void* buffer, uint64_t position, uint32_t length,
                                uint32_t* count);
// The file's size; all ones for an empty cell or a failed request.
uint64_t IOHandleGetSize(ArchiveFileHandle* cell);
// Puts a new reference to the source's handle into a new cell *target.
void IOHandleCopyRef(ArchiveFileHandle** target, ArchiveFileHandle* source);
// Gives back the cell's reference and frees the cell; *cell becomes null. Null is accepted.
// False when this was the last reference and closing the file failed (data written through it may
// not have reached the disk); the handle is freed all the same.
[[nodiscard]] bool ReleaseIOHandle(ArchiveFileHandle** cell);
// Sets a disk file's length with the blocks before the new end reserved on the disk
// (Corvanta::File::Reserve), so that a full disk fails here and not at a later write; the length
// stays as it was on failure. Files of other kinds are sized as by SFileSetFileSize.
[[nodiscard]] bool IOHandleReserveSize(ArchiveFileHandle* cell, uint64_t size);
// Gives back the references the open file holds on the archives it was opened from, so that it no
// longer keeps them open; the file stays readable. False when a release failed (an archive's last
// changes not written) or the cell is empty.
[[nodiscard]] bool IOHandleDetachArchive(ArchiveFileHandle* cell);
// Makes the handle's IO handler read its raw data from the source at the given offset.
[[nodiscard]] bool IOHandleSetSource(ArchiveFileHandle* cell, ArchiveFileHandle* source, uint64_t offset);
// Maps a range of the file to the range of stored bytes that holds it.
[[nodiscard]] bool IOHandleGetPhysicalSpan(ArchiveFileHandle* cell, uint64_t* offset, uint32_t* length,
                                           uint8_t checkTables);

}  // namespace System_Varko
