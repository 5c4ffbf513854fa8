// JPEG pictures: one pass of libjpeg straight into the final buffer. A fatal libjpeg error jumps
// back here (its standard handler would end the process): one damaged picture must not stop an
// install. Its message, or the first warning, is the one log line the picture leaves.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Decoders/JPEGMemorySource.h"
#include "Log/ResourceLog.h"
#include "ResourceCache/ResourceCacheInternal.h"

static_assert(JPEG_LIB_VERSION == 62, "the decoder is written for libjpeg's 6b interface");

namespace Corvanta::Frontend {

// Everything the decode touches after the setjmp lives in here, in memory, so none of it is an
// indeterminate local after the jump.
struct JPEGDecode;

// libjpeg's error manager, with the way back to its decode.
struct JPEGErrors {
  jpeg_error_mgr base;  // first: libjpeg sees only this
  JPEGDecode* decode;
};

struct JPEGDecode {
  jpeg_decompress_struct decompressor;
  JPEGErrors errors;
  std::jmp_buf fatal;
  const char* name;
  char warning[JMSG_LENGTH_MAX];  // the first warning: the log line of a picture that decodes
  bool complete;  // every row is in the image: an error after it (in the trailer) loses nothing
  std::unique_ptr<JPEGImage> image;
  std::vector<JSAMPROW> rows;

  static std::unique_ptr<JPEGImage> Run(JPEGDecode* decode, const uint8_t* bytes, size_t size);
};

namespace {

JPEGDecode* DecodeOf(j_common_ptr common) { return reinterpret_cast<JPEGErrors*>(common->err)->decode; }

// libjpeg's standard routine passes its first warning here; it is logged when the decode ends.
void KeepWarning(j_common_ptr common) {
  JPEGDecode* decode = DecodeOf(common);
  if (!decode->warning[0]) (*common->err->format_message)(common, decode->warning);
}

void LogWarning(JPEGDecode* decode) {
  if (decode->warning[0]) Internal::LogResource("JPEGImage::Create - %s: %s", decode->name, decode->warning);
}

// A fatal error's message is the picture's one log line.
[[noreturn]] void ErrorExit(j_common_ptr common) {
  JPEGDecode* decode = DecodeOf(common);
  char text[JMSG_LENGTH_MAX];
  (*common->err->format_message)(common, text);
  Internal::LogResource("JPEGImage::Create - %s: %s", decode->name, text);
  std::longjmp(decode->fatal, 1);
}

}  // namespace

std::unique_ptr<JPEGImage> JPEGDecode::Run(JPEGDecode* decode, const uint8_t* bytes, size_t size) {
  jpeg_decompress_struct& d = decode->decompressor;
  d.err = jpeg_std_error(&decode->errors.base);
  decode->errors.decode = decode;
  decode->errors.base.error_exit = ErrorExit;
  decode->errors.base.output_message = KeepWarning;
  if (setjmp(decode->fatal)) {
    jpeg_destroy_decompress(&d);
    if (decode->complete) return std::move(decode->image);
    return nullptr;
  }
  jpeg_CreateDecompress(&d, JPEG_LIB_VERSION, sizeof d);
  // What libjpeg may take besides the picture (a progressive picture's coefficients): beyond it,
  // it fails rather than take more.
  d.mem->max_memory_to_use = long(2 * kMaxPictureBytes);
  jpeg_memory_src(&d, bytes, size);
  (void)jpeg_read_header(&d, TRUE);  // without an image, libjpeg fails (and jumps) itself
  d.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&d);
  // Sizes in 64 bits, checked before libjpeg allocates for the whole picture.
  const uint64_t bytesNeeded = uint64_t(d.output_width) * d.output_height * 3;
  if (d.output_width > kMaxPictureSide || d.output_height > kMaxPictureSide || bytesNeeded > kMaxPictureBytes) {
    Internal::LogResource("JPEGImage::Create - %s: %u x %u pixels is larger than a picture may be", decode->name,
                          unsigned(d.output_width), unsigned(d.output_height));
    jpeg_destroy_decompress(&d);
    return nullptr;
  }
  (void)jpeg_start_decompress(&d);  // a colour space that cannot become RGB (CMYK) fails here
  decode->image.reset(new JPEGImage);
  JPEGImage& image = *decode->image;
  if (!image.pixels_.Resize(size_t(bytesNeeded))) {
    Internal::LogResource("JPEGImage::Create - %s: no memory for %u x %u pixels", decode->name,
                          unsigned(d.output_width), unsigned(d.output_height));
    jpeg_destroy_decompress(&d);
    return nullptr;
  }
  image.width_ = d.output_width;
  image.height_ = d.output_height;
  decode->rows.resize(d.output_height);
  for (JDIMENSION row = 0; row < d.output_height; ++row)
    decode->rows[row] = image.pixels_.bytes + size_t(row) * image.width_ * 3;
  while (d.output_scanline < d.output_height) {
    // A stream that ended early gives rows of what libjpeg had; a read without a row ends it.
    if (jpeg_read_scanlines(&d, decode->rows.data() + d.output_scanline, d.output_height - d.output_scanline) == 0)
      break;
  }
  // Rows never decoded are black, not what the memory held.
  const size_t decoded = size_t(d.output_scanline) * image.width_ * 3;
  std::memset(image.pixels_.bytes + decoded, 0, image.pixels_.size - decoded);
  decode->complete = true;
  if (d.output_scanline == d.output_height) (void)jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  LogWarning(decode);
  return std::move(decode->image);
}

std::unique_ptr<JPEGImage> JPEGImage::CreateFromBytes(const uint8_t* bytes, size_t size, const char* name) {
  auto decode = std::make_unique<JPEGDecode>();
  decode->name = name ? name : "(picture)";
  return JPEGDecode::Run(decode.get(), bytes, size);
}

std::unique_ptr<JPEGImage> JPEGImage::Create(const char* path) {
  Util::ByteBuffer bytes;
  if (!Internal::ReadUIFile(path, bytes, "JPEGImage::Create")) return nullptr;
  return CreateFromBytes(bytes.bytes, bytes.size, path);
}

}  // namespace Corvanta::Frontend
