// Repairs of damaged ranges of an archive file through the streaming storage, and the log that
// records every step ("Logs/repair-on-demand.log"). Without streaming storage no range can be
// fetched again, so every repair fails.
#pragma once
#include <cstdint>

#include "Corvanta/SFile.h"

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

}  // namespace Corvanta::Varko
