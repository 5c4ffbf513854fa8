/*
 * Packs name texts one after another into large heap chunks, taking the first chunk with room, so
 * stored pointers stay valid while the pool gains chunks.
 */
#include <cstring>
#include <new>

#include "Listfile/ListfileNames.h"
#include "Tables/NamePool.h"

namespace Corvanta::Varko {
namespace {
constexpr uint32_t kChunkSize = 260000;
}  // namespace

const char* AddListfileName(NamePool* pool, const char* text) {
  const size_t length = std::strlen(text);
  // Matches the strict test below, so a fresh chunk takes whatever passes here: 259,998 characters
  // fit, 259,999 give null.
  if (length + 1 >= kChunkSize) return nullptr;
  try {
    NamePoolChunk* chunk = nullptr;
    for (NamePoolChunk& c : pool->chunks)
      if (length + 1 < c.remaining) {
        chunk = &c;
        break;
      }
    if (!chunk) {
      NamePoolChunk fresh;
      fresh.bytes.reset(new char[kChunkSize]());
      fresh.capacity = fresh.remaining = kChunkSize;
      pool->chunks.push_back(std::move(fresh));
      chunk = &pool->chunks.back();
    }
    char* stored = chunk->bytes.get() + (chunk->capacity - chunk->remaining);
    std::memcpy(stored, text, length);  // the zero after it is the chunk's own
    pool->names.push_back(stored);
    chunk->remaining -= uint32_t(length + 1);
    return stored;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace Corvanta::Varko
