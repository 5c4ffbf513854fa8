// The in-memory data source through which libjpeg reads a JPEG.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace Corvanta::Frontend {

// Points the decompressor at the bytes, which must stay unchanged until it is destroyed. A stream
// that ends early reads as ending with an end-of-image marker after a warning, as libjpeg's own
// memory source does, so the decoder finishes with what it has instead of asking again.
void jpeg_memory_src(j_decompress_ptr decompressor, const uint8_t* bytes, size_t size);

}  // namespace Corvanta::Frontend
