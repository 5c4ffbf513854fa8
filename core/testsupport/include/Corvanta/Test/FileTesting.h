// Test hooks of the file-system stack and its POSIX layer: stand-ins for system calls, to produce
// the short counts, interruptions and failures that regular files never show.
#pragma once
#include <sys/types.h>

namespace Corvanta::File::Testing {

// Stand-ins for pread and pwrite; null restores the system's.
using PreadFunction = ssize_t (*)(int fd, void* buffer, size_t count, off_t offset);
using PwriteFunction = ssize_t (*)(int fd, const void* buffer, size_t count, off_t offset);
void SetPread(PreadFunction function);
void SetPwrite(PwriteFunction function);

// Called with each entry's name just before a tree removal deletes it (null: none), to change the
// tree in the middle of the walk.
using TreeEntryHook = void (*)(const char* name);
void SetTreeEntryHook(TreeEntryHook hook);

// A stand-in for copy_file_range; null restores the system's.
using CopyRangeFunction = ssize_t (*)(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length,
                                      unsigned flags);
void SetCopyRange(CopyRangeFunction function);

// Makes every rename of a move fail with EXDEV, to take the cross-volume path.
void SetForceCrossDevice(bool on);
bool ForceCrossDevice();

// The nodes whose last reference is gone but which a running request still uses.
int NodesSetAside();

}  // namespace Corvanta::File::Testing
