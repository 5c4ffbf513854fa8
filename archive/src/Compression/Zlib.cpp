// zlib stage: one deflate or inflate over the whole block, with the per-thread arena as allocator.
#include <Corvanta/Archive/SComp.h>

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace System_SComp {
namespace {

// A window no larger than the block keeps the coder's memory inside the arena.
int WindowBitsFor(size_t n) {
  int bits = 8;
  while (bits < 15 && n > (size_t{1} << bits)) ++bits;
  return bits;
}

int LevelFor(uint8_t level) {
  if (level == 1) return 9;
  if (level == 2) return 1;
  return Z_DEFAULT_COMPRESSION;
}

// zlib counts in 32-bit units; larger blocks are fed in pieces.
void Refill(z_stream* stream, const uint8_t* in, size_t inSize, const uint8_t* out, size_t outSize) {
  size_t inUsed = static_cast<size_t>(stream->next_in - in);
  size_t outUsed = static_cast<size_t>(stream->next_out - out);
  if (stream->avail_in == 0) stream->avail_in = static_cast<uInt>(std::min<size_t>(inSize - inUsed, UINT_MAX));
  if (stream->avail_out == 0) stream->avail_out = static_cast<uInt>(std::min<size_t>(outSize - outUsed, UINT_MAX));
}

// True when the coder stopped only because a 32-bit piece of input or output was used up.
bool MorePieces(const z_stream& stream, const uint8_t* in, size_t inSize, const uint8_t* out, size_t outSize) {
  size_t inLeft = inSize - static_cast<size_t>(stream.next_in - in);
  size_t outLeft = outSize - static_cast<size_t>(stream.next_out - out);
  return (stream.avail_in == 0 && inLeft > 0) || (stream.avail_out == 0 && outLeft > 0);
}

void* ZAlloc(void* opaque, uInt items, uInt size) { return ArenaAlloc(opaque, items, size); }
void ZFree(void* opaque, void* block) { ArenaFree(opaque, block); }

}  // namespace

void ZlibCompress(uint8_t* out, size_t* size, const uint8_t* in, size_t n, uint8_t level) {
  ArenaReset();
  z_stream stream{};
  stream.zalloc = ZAlloc;
  stream.zfree = ZFree;
  if (deflateInit2(&stream, LevelFor(level), Z_DEFLATED, WindowBitsFor(n), 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  stream.next_in = const_cast<Bytef*>(in);
  stream.next_out = out;
  int result;
  do {
    Refill(&stream, in, n, out, *size);
    result = deflate(&stream, Z_FINISH);
  } while ((result == Z_OK || result == Z_BUF_ERROR) && MorePieces(stream, in, n, out, *size));
  size_t written = static_cast<size_t>(stream.next_out - out);
  if (deflateEnd(&stream) == Z_OK && result == Z_STREAM_END) *size = written;
}

bool ZlibDecompress(uint8_t* out, size_t* size, const uint8_t* in, size_t n) {
  ArenaReset();
  z_stream stream{};
  stream.zalloc = ZAlloc;
  stream.zfree = ZFree;
  stream.next_in = const_cast<Bytef*>(in);
  stream.next_out = out;
  Refill(&stream, in, n, out, *size);
  if (inflateInit(&stream) != Z_OK) return false;
  int result;
  do {
    Refill(&stream, in, n, out, *size);
    result = inflate(&stream, Z_FINISH);
  } while ((result == Z_OK || result == Z_BUF_ERROR) && MorePieces(stream, in, n, out, *size));
  size_t written = static_cast<size_t>(stream.next_out - out);
  bool ended = inflateEnd(&stream) == Z_OK;
  if (result != Z_STREAM_END || !ended) return false;
  *size = written;
  return true;
}

}  // namespace System_SComp
