// The decoder's view of Ogg bytes in memory: the read, seek, close and tell callbacks of
// vorbisfile over a buffer the caller owns.
#pragma once
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>

namespace Corvanta::Installer::Ogg {

struct OggMemorySource {
  const uint8_t* data = nullptr;  // not owned
  uint32_t size = 0;
  uint32_t cursor = 0;  // always between 0 and size
};

// fread-like: whole items from the cursor on, 0 at the end of the data.
size_t MemoryRead(void* destination, size_t itemSize, size_t itemCount, void* source);
// Origins as fseek's; a position before the start or beyond the end answers -1 and leaves the cursor.
int MemorySeek(void* source, ogg_int64_t offset, int origin);
int MemoryClose(void* source);  // the caller owns the bytes: nothing to release
long MemoryTell(void* source);

ov_callbacks MemoryCallbacks();

}  // namespace Corvanta::Installer::Ogg
