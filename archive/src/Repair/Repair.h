// Repairs of damaged ranges of archive files through the streaming storage, the purge of damaged
// files from cache archives, and the log that records every step ("Logs/repair-on-demand.log").
// Without streaming storage no range can be fetched again, so every refetch fails; a purge needs
// a cache archive (archive flag kArchiveWritableCache), never just a writable one.
#pragma once
#include <cstdint>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

// One entry in "Logs/repair-on-demand.log".
void LogRepairOnDemand(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Makes the streaming storage fetch the file range (file offsets of the cell's core file) again.
// True when it will; false (error 1006 recorded) when the file is not streamed or the storage
// refuses.
[[nodiscard]] bool RepairChunk(ArchiveFileHandle* cell, uint64_t offset, uint32_t length);
// RepairChunk, but only for a streamed file with a writable storage file behind it (else the
// read-only message is logged and the answer is false).
[[nodiscard]] bool RepairWritableChunk(ArchiveFileHandle* cell, uint64_t offset, uint32_t length);

// Whether the cell's file is streamed with writable storage behind it.
bool HasWritableStreamingStorage(ArchiveFileHandle* cell);

// Makes the storage fetch a range of the handle's stored data again: the offset counts from the
// position its IO handler reads from (a raw-MD5 handle: the file's stored data) and is placed in
// the core file of the handler's source by that source's base offset. Logged either way; a failure
// records error 1006.
[[nodiscard]] bool MarkOffsetRemote(System_Varko::IOHandle* handle, uint64_t offset, uint32_t length);

// Whether an open archived file lives in a cache archive, from which a damaged copy may be purged.
bool IsInCacheArchive(const System_Varko::IOHandle* handle);

}  // namespace Corvanta::Varko
