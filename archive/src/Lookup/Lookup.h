// Where a name comes from: one archive, every open archive by priority, or the archives below one
// (patch chains and second copies), with loose files on disk that may win over archived data.
//
// The archive searched by handle is locked for the whole lookup when it is writable; archives of a
// list search are referenced while they are searched and locked the same way. Any thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Corvanta/Archive/SFile.h"

namespace Corvanta::Varko {

struct Archive;

constexpr size_t kLoosePathSize = 1024;

// A kLookup result. md5 (16 bytes, null or all zero = none) and requiredSize (negative = any)
// filter the block entries. For results 1, 2 and 4 the optional outs receive the handle that was
// searched and the archive object in which the name was found (a view's root archive) with one
// reference for the caller (ReleaseArchivePtr); result 3 fills neither. *blockIndex is a hint in
// and the block of result 1 out (all ones otherwise). pathBuffer (kLoosePathSize bytes, optional)
// receives the path of a loose file.
uint32_t GetFileBlockEntry(ArchiveHandle handle, const char* name, const uint8_t* md5, uint32_t flags,
                           ArchiveHandle* found, Archive** archive, uint32_t* blockIndex, char* pathBuffer,
                           int64_t requiredSize);

// The loose-file check of lookup modes kOpenLooseFileName and kOpenLooseWholeName: true when the
// path tried (left in pathBuffer) names a regular file.
bool FindLooseFile(const char* name, uint32_t modes, char* pathBuffer);
// The path that lookup mode kOpenLooseWholeName tries for the name (an absolute name itself, a
// relative one below the base path), without asking the disk; false, with an empty path, when the
// name has none (too long, or reaching outside the base path).
bool LooseWholeNamePath(const char* name, char* pathBuffer);

}  // namespace Corvanta::Varko
