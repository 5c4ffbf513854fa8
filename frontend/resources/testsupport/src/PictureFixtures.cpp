/*
 * Turns straight RGBA pixels into encoded pictures held in memory. JPEG and PNG go row by row
 * through libjpeg and libpng, while the MNG side builds its own stream: Put32 writes the numbers,
 * Chunk frames them, and ImageChunks makes the embedded pictures that EncodeMng strings together.
 * PictureChunks takes that output apart again so that EncodeMngChunks can reassemble it among
 * other chunks. WithClaimedSize edits finished bytes instead of encoding.
 */
#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>  // before jpeglib.h, which needs FILE
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace Corvanta::Frontend::Test {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// One PNG/MNG chunk: length, type, data, CRC of type and data.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  Put32(out, uint32_t(data.size()));
  // Taken after the length, which the CRC leaves out, and kept as an offset because the inserts
  // below may move the vector's storage.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// The IHDR, IDAT and IEND of an RGBA picture, without the PNG signature (as MNG embeds them).
void ImageChunks(std::vector<uint8_t>& out, const Pixels& pixels) {
  std::vector<uint8_t> header;
  Put32(header, uint32_t(pixels.width));
  Put32(header, uint32_t(pixels.height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  Chunk(out, "IHDR", header);
  std::vector<uint8_t> raw;
  for (int32_t y = 0; y < pixels.height; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), pixels.At(0, y), pixels.At(0, y) + size_t(pixels.width) * 4);
  }
  // compress2 reads packedSize as the room available and overwrites it with the bytes used, so the
  // buffer starts at the worst case and is cut down afterwards.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6);
  packed.resize(packedSize);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
}

// libpng requires its error handler not to return; this jump lands at the setjmp in EncodePng.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Nothing is buffered here, yet a function has to be given: for a null one libpng falls back on
// flushing the io pointer as a FILE, which here is a vector.
void FlushPng(png_structp) {}

}  // namespace

Pixels::Pixels(int32_t w, int32_t h, uint32_t colour) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4) {
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = uint8_t(colour >> 16);
    rgba[i + 1] = uint8_t(colour >> 8);
    rgba[i + 2] = uint8_t(colour);
    rgba[i + 3] = uint8_t(colour >> 24);
  }
}

Pixels Gradient(int32_t width, int32_t height) {
  Pixels pixels(width, height, 0xFF000000u);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = pixels.At(x, y);
      // Dividing by width - 1 lets the last column reach 255, as in 0, 63, 127, 191, 255 for width
      // 5; a single column divides by 1 and stays 0.
      p[0] = uint8_t(x * 255 / (width > 1 ? width - 1 : 1));
      p[1] = uint8_t(y * 255 / (height > 1 ? height - 1 : 1));
      p[2] = uint8_t((x + y) * 255 / (width + height));
    }
  return pixels;
}

std::vector<uint8_t> EncodeJpeg(const Pixels& pixels, JpegKind kind, int quality) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and enlarges this buffer itself; buffer and size are final only after
  // jpeg_finish_compress, and the memory is then ours to free.
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = JDIMENSION(pixels.width);
  encoder.image_height = JDIMENSION(pixels.height);
  encoder.input_components = kind == JpegKind::kGrey ? 1 : kind == JpegKind::kColour ? 3 : 4;
  encoder.in_color_space = kind == JpegKind::kGrey ? JCS_GRAYSCALE : kind == JpegKind::kColour ? JCS_RGB : JCS_CMYK;
  // Derives the file's colour space and sampling from in_color_space, so the input format must be
  // set before it and the quality after it.
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, quality, TRUE);
  jpeg_start_compress(&encoder, TRUE);
  std::vector<uint8_t> row(size_t(pixels.width) * size_t(encoder.input_components));
  while (encoder.next_scanline < encoder.image_height) {
    const int32_t y = int32_t(encoder.next_scanline);
    for (int32_t x = 0; x < pixels.width; ++x) {
      const uint8_t* p = pixels.At(x, y);
      uint8_t* out = row.data() + size_t(x) * size_t(encoder.input_components);
      // Alpha is dropped in all three kinds. For CMYK the colours are inverted and black stays 0:
      // 200, 100, 50 becomes 55, 155, 205, 0.
      if (kind == JpegKind::kGrey) out[0] = p[1];
      else if (kind == JpegKind::kColour) std::memcpy(out, p, 3);
      else out[0] = uint8_t(255 - p[0]), out[1] = uint8_t(255 - p[1]), out[2] = uint8_t(255 - p[2]), out[3] = 0;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&encoder, rows, 1);
  }
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  std::vector<uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

std::vector<uint8_t> EncodePng(const Pixels& pixels, const PngOptions& options) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> row(size_t(pixels.width) * 4);
  // A libpng error while writing comes back here and yields an empty vector. row and out are built
  // before this point, so the jump skips neither destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, AppendPng, FlushPng);
  png_set_IHDR(png, info, png_uint_32(pixels.width), png_uint_32(pixels.height), 8,
               options.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Must come before png_write_info, which writes the gamma ahead of the pixels.
  if (options.gamma > 0) png_set_gAMA(png, info, options.gamma);
  png_write_info(png, info);
  for (int32_t y = 0; y < pixels.height; ++y) {
    size_t n = 0;
    for (int32_t x = 0; x < pixels.width; ++x) {
      const uint8_t* p = pixels.At(x, y);
      for (int i = 0; i < (options.alpha ? 4 : 3); ++i) row[n++] = p[i];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> EncodeMng(const std::vector<Pixels>& frames, uint32_t delayMs, bool loop) {
  std::vector<uint8_t> out = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Chunk(out, "MHDR", MngHeader(frames.empty() ? 1 : frames.front().width, frames.empty() ? 1 : frames.front().height));
  if (loop) {
    std::vector<uint8_t> term = {3, 0};  // repeat, then (never reached) show the last frame
    Put32(term, 0);                      // no delay before repeating
    Put32(term, 0x7FFFFFFF);             // iterations: without end
    Chunk(out, "TERM", term);
  }
  // Framing mode 1 (each image a frame) with the delay as the default from here on.
  std::vector<uint8_t> framing = {1, 0, 2, 0, 0, 0};
  // The delay counts in the ticks that MngHeader sets, 1000 to the second, so milliseconds go in
  // unchanged.
  Put32(framing, delayMs);
  Chunk(out, "FRAM", framing);
  for (const Pixels& frame : frames) ImageChunks(out, frame);
  Chunk(out, "MEND", {});
  return out;
}

std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
  if (bytes.size() > 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
    for (int i = 0; i < 4; ++i) {
      bytes[16 + size_t(i)] = uint8_t(width >> (24 - 8 * i));
      bytes[20 + size_t(i)] = uint8_t(height >> (24 - 8 * i));
    }
    // The header's CRC, so that the claim is read rather than refused as damaged.
    const uint32_t crc = uint32_t(crc32(0, bytes.data() + 12, 17));
    // After the 8-byte signature and 4-byte length, the type and 13 data bytes fill offsets 12 to
    // 28, so the CRC starts at 29.
    for (int i = 0; i < 4; ++i) bytes[29 + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    return bytes;
  }
  // JPEG: segment by segment after the start of image to the first start of frame (0xFFC0 to
  // 0xFFC2), whose height and width are 16 bits each.
  for (size_t at = 2; at + 9 < bytes.size() && bytes[at] == 0xFF;) {
    const uint8_t marker = bytes[at + 1];
    if (marker >= 0xC0 && marker <= 0xC2) {
      // Marker, length and precision take the first five bytes, then height comes before width.
      // Only the low 16 bits fit: 70000 would be stored as 4464.
      bytes[at + 5] = uint8_t(height >> 8), bytes[at + 6] = uint8_t(height);
      bytes[at + 7] = uint8_t(width >> 8), bytes[at + 8] = uint8_t(width);
      break;
    }
    // A segment's length counts its own two bytes but not the marker: an APP0 of length 16 at
    // offset 2 leads on to offset 20.
    at += 2 + (size_t(bytes[at + 2]) << 8 | bytes[at + 3]);
  }
  return bytes;
}

std::vector<uint8_t> EncodeMngChunks(const std::vector<MngChunk>& chunks) {
  std::vector<uint8_t> out = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const MngChunk& chunk : chunks) Chunk(out, chunk.type.c_str(), chunk.data);
  return out;
}

std::vector<MngChunk> PictureChunks(const Pixels& pixels) {
  std::vector<uint8_t> bytes;
  ImageChunks(bytes, pixels);
  std::vector<MngChunk> chunks;
  for (size_t at = 0; at + 12 <= bytes.size();) {
    const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 | size_t(bytes[at + 2]) << 8 | bytes[at + 3];
    chunks.push_back({std::string(bytes.begin() + long(at) + 4, bytes.begin() + long(at) + 8),
                      std::vector<uint8_t>(bytes.begin() + long(at) + 8, bytes.begin() + long(at + 8 + length))});
    // Length, type and CRC add 12 bytes, so the 13-byte IHDR puts IDAT at 25. The CRC is dropped,
    // since Chunk computes it anew.
    at += length + 12;
  }
  return chunks;
}

std::vector<uint8_t> MngHeader(int32_t width, int32_t height) {
  std::vector<uint8_t> header;
  Put32(header, uint32_t(width));
  Put32(header, uint32_t(height));
  Put32(header, 1000);  // ticks per second: delays in milliseconds
  for (int i = 0; i < 4; ++i) Put32(header, 0);  // layers, frames, play time, profile: unstated
  return header;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closes even after a short write; buffered data may fail only here, so the close's result
  // counts too.
  return std::fclose(file) == 0 && written;
}

}  // namespace Corvanta::Frontend::Test
