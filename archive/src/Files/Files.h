// Archived files inside the library: opening an entry or a new file through the IO stack, loose
// files, and the changes of an archive's tables that creating and removing names make.
//
// The table changes (PrepareArchiveForWriting, InsertHashEntry, RemoveHashEntry) run with the
// archive lock held by the caller. Open routines hand out a new cell with one reference, or null.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Corvanta/Archive/Patch.h"
#include "Corvanta/Archive/SFile.h"
#include "IO/IOHandle.h"

namespace Corvanta::Varko {

struct Archive;

// Opens the archive's entry (found through the handle `found`, which differs from the archive's
// own for a view) on the read layer and the layers the flags and the entry ask for.
[[nodiscard]] bool OpenArchivedFile(const char* name, ArchiveHandle found, Archive* archive, const FileEntry* entry,
                                    uint32_t blockIndex, uint32_t flags, ArchiveFileHandle** out);
// Opens a writer of a new entry (block index kNoBlockEntry: an entry outside the tables).
[[nodiscard]] bool OpenNewFile(const char* name, Archive* archive, uint32_t ioFlags, const FileEntry* entry,
                               uint32_t blockIndex, ArchiveFileHandle** out);
// A disk file made with its missing folders, read-write; exclusive unless flags has
// kOpenLooseWholeName. Last error 1006 when it cannot be made.
[[nodiscard]] bool CreateLooseFile(const char* path, uint32_t flags, ArchiveFileHandle** out);

// Runs before the first change of an archive: loads its tables, backs them up, starts its space
// accounting, acquires its listfile names, drops the special names and installs the write-back.
// False when the archive was not opened writable.
[[nodiscard]] bool PrepareArchiveForWriting(Archive* archive);
// Enters the name into the hash table (growing it once when full) and appends the entry to the
// block array as block *blockIndex (the current block count).
[[nodiscard]] bool InsertHashEntry(Archive* archive, const char* name, const FileEntry& entry, uint32_t* blockIndex);
// Removes the name (or the hash slot given, -1 = look it up) from the hash table and the name list
// and clears its block's exists bit; the block keeps its sizes as a free area unless its data ends
// the used space. False when the name is not in the table.
[[nodiscard]] bool RemoveHashEntry(Archive* archive, const char* name, int64_t hashSlot = -1);

// Stores the entry as the archive's block (under the archive lock) and drops the content index
// built from the old one; a block outside the block array (a writer without an entry) is left alone.
void StoreFileEntry(Archive* archive, uint32_t blockIndex, const FileEntry& entry);

// Repairs an open file after a failed read: refetches its data, purges it from a cache archive or
// swaps in an identical copy from an archive further down. True when the cell may be read again.
// A file whose patch chain is incomplete (repairable cleared) is never repaired; the repair log
// says why.
[[nodiscard]] bool RepairFile(ArchiveFileHandle* cell);
// The part of RepairFile that keeps the file's own handle: refetching its data. For a handle that a
// layer is running in (a delta file repairing its own patch data), whose cell cannot be swapped.
[[nodiscard]] bool RepairFileInPlace(ArchiveFileHandle* cell);

// Sets up the raw-chunk MD5 checks of an archived file in an archive with raw chunks: a raw-MD5
// handle (RawMD5/RawMD5.h) between the file's IO handler and the archive's own handle. A file
// without an IO handler gets a base one reading the archive at its entry, and *madeHandler
// (optional) is then the file: the caller destroys that handler (delete) when done with it.
// Nothing to do for a chunk size of 0; true then.
[[nodiscard]] bool AttachRawMD5Validation(System_Varko::IOHandle* handle, uint32_t chunkSize, uint32_t flags,
                                          System_Varko::IOHandle** madeHandler = nullptr);

// The name with '/' turned into '\\' into a buffer of `size` bytes; false when it does not fit.
[[nodiscard]] bool NormalizeEntryName(const char* name, char* out, size_t size);
// Whether a relative name stays inside the folder it is joined to: not absolute, no ".." component.
bool IsContainedName(const char* name);

// Copies a file's content from startOffset on into a new entry of the target, through the target's
// own layers. A failure prints why, sets the last error and leaves no entry of that name.
[[nodiscard]] bool InternalCopyFileSlow(ArchiveFileHandle* source, ArchiveHandle target, const char* name,
                                        uint32_t flags, uint64_t startOffset);

// Takes a name that a create of this archive entered back out of its tables (under the archive
// lock), whether or not its data was ever finished: a view's name gets the view's sub-path.
void RemoveCreatedEntry(ArchiveHandle handle, const char* name);

// The 16 digest bytes as 32 upper-case hexadecimal characters and a terminator; false, writing
// nothing, when the buffer has fewer than 33 bytes.
[[nodiscard]] bool Md5ToText(const uint8_t digest[16], char* buffer, size_t size);
// Whether 16 digest bytes hold a digest: all zero records none.
bool HasMd5(const uint8_t digest[16]);

// The patch chunks the delta layer reads: the source and target MD5 of a patch's "MD5_" chunk
// (from a patch in an IO handle, or in memory), and the 8 bytes after the "PTCH" header (source and
// target size). False when the chunk is missing or its data would run past the patch's end.
struct PatchMd5Record {
  uint8_t source[16];
  uint8_t target[16];
};
[[nodiscard]] bool ReadPatchMd5Record(ArchiveFileHandle* patch, PatchMd5Record* out);
// The same over any reader of a patch of `size` bytes (the delta layer reads beneath itself).
[[nodiscard]] bool ReadPatchMd5Record(Patch::ChunkReadFunction read, void* argument, uint64_t size,
                                      PatchMd5Record* out);
[[nodiscard]] bool CopyPatchSizes(const void* patch, size_t size, uint8_t out[8]);
[[nodiscard]] bool CopyPatchMd5s(const void* patch, size_t size, uint8_t out[32]);

}  // namespace Corvanta::Varko

namespace System_Varko {
// Copies a file's stored bytes unchanged into a new entry of the target that takes the source's
// sizes, flags, sums and time. Failures as for InternalCopyFileSlow.
[[nodiscard]] bool CopyFileFast(ArchiveFileHandle* source, ArchiveHandle target, const char* name, uint32_t flags);
}  // namespace System_Varko
