// vorbisfile's data-source callbacks over a buffer in memory.
#include <cstdio>
#include <cstring>

#include "Corvanta/Debug.h"
#include "Ogg/OggInternal.h"

namespace Corvanta::Installer::Ogg {

size_t MemoryRead(void* destination, size_t itemSize, size_t itemCount, void* source) {
  auto* memory = static_cast<OggMemorySource*>(source);
  CORVANTA_ASSERT_MESSAGE(memory->cursor <= memory->size, "read cursor beyond the data");
  if (itemSize == 0 || itemCount == 0) return 0;
  size_t left = memory->size - memory->cursor;
  // Dividing what is left, rather than multiplying the request, cannot overflow however large
  // itemCount is. With 10 bytes left and items of 4, two items are copied, the cursor moves 8 and
  // the last 2 bytes stay unread.
  size_t items = itemCount < left / itemSize ? itemCount : left / itemSize;
  size_t bytes = items * itemSize;
  if (bytes == 0) return 0;  // also for no data at all, where the pointer may be null
  std::memcpy(destination, memory->data + memory->cursor, bytes);
  memory->cursor += uint32_t(bytes);
  return items;
}

int MemorySeek(void* source, ogg_int64_t offset, int origin) {
  auto* memory = static_cast<OggMemorySource*>(source);
  int64_t position;
  switch (origin) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = int64_t(memory->cursor) + offset; break;
    case SEEK_END: position = int64_t(memory->size) + offset; break;
    default: position = memory->cursor; break;
  }
  // The sum is made in 64 bits, so a negative or too large position is caught before the cast
  // narrows it. A position equal to size is valid: vorbisfile learns the length by seeking to the
  // end and asking MemoryTell.
  if (position < 0 || position > int64_t(memory->size)) return -1;
  memory->cursor = uint32_t(position);
  return 0;
}

int MemoryClose(void*) { return 0; }

long MemoryTell(void* source) { return long(static_cast<OggMemorySource*>(source)->cursor); }

ov_callbacks MemoryCallbacks() { return ov_callbacks{MemoryRead, MemorySeek, MemoryClose, MemoryTell}; }

}  // namespace Corvanta::Installer::Ogg
