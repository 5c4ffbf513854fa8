/*
 * Gives libjpeg the caller's block as one ready-filled buffer, without copying; a refill therefore
 * means that the data ran out.
 */
#include "Decoders/JPEGMemorySource.h"

#include <jerror.h>

namespace Corvanta::Frontend {
namespace {

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr decompressor) {
  // There is never more than the block: hand over an end-of-image marker, again at every call.
  static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
  // A warning, not an error: error_exit would abandon the rows already decoded.
  WARNMS(decompressor, JWRN_JPEG_EOF);
  decompressor->src->next_input_byte = kEndOfImage;
  decompressor->src->bytes_in_buffer = 2;
  return TRUE;
}

void SkipInputData(j_decompress_ptr decompressor, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = decompressor->src;
  // Clamped to what is left: skipping 500 with 20 remaining leaves 0, and the next read gets the
  // end marker.
  const size_t skip = size_t(count) < source->bytes_in_buffer ? size_t(count) : source->bytes_in_buffer;
  source->next_input_byte += skip;
  source->bytes_in_buffer -= skip;
}

}  // namespace

void jpeg_memory_src(j_decompress_ptr decompressor, const uint8_t* bytes, size_t size) {
  // The permanent pool lives until jpeg_destroy_decompress, which frees the source with it.
  auto* source = static_cast<jpeg_source_mgr*>(
      (*decompressor->mem->alloc_small)(j_common_ptr(decompressor), JPOOL_PERMANENT, sizeof(jpeg_source_mgr)));
  source->init_source = InitSource;
  source->fill_input_buffer = FillInputBuffer;
  source->skip_input_data = SkipInputData;
  source->resync_to_restart = jpeg_resync_to_restart;
  source->term_source = TermSource;
  source->next_input_byte = bytes;
  source->bytes_in_buffer = size;
  decompressor->src = source;
}

}  // namespace Corvanta::Frontend
