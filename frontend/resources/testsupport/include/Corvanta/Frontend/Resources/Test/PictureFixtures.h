// Pictures made by tests: JPEG (libjpeg), PNG (libpng) and MNG animations (chunks written here),
// from R, G, B, A pixels given straight (not premultiplied). Any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Corvanta::Frontend::Test {

struct Pixels {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom

  Pixels() = default;
  // Every pixel the colour 0xAARRGGBB.
  Pixels(int32_t w, int32_t h, uint32_t colour);
  uint8_t* At(int32_t x, int32_t y) { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
  const uint8_t* At(int32_t x, int32_t y) const { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

// A picture whose pixels differ from row to row and column to column (smooth, so that JPEG keeps
// it close), opaque.
Pixels Gradient(int32_t width, int32_t height);

enum class JpegKind { kGrey, kColour, kCmyk };
// Quality 0-100; a grey JPEG takes the pixels' green, a CMYK one their inverse.
std::vector<uint8_t> EncodeJpeg(const Pixels& pixels, JpegKind kind = JpegKind::kColour, int quality = 92);

struct PngOptions {
  bool alpha = true;   // RGBA, else RGB
  double gamma = 0;    // the gAMA chunk's file gamma (0.45455 is 1/2.2); 0 writes none
};
std::vector<uint8_t> EncodePng(const Pixels& pixels, const PngOptions& options = {});

// An MNG of the frames (all of the first one's size; 1 x 1 without frames), each shown delayMs;
// loop repeats it without end (a TERM chunk), else it ends on the last frame.
std::vector<uint8_t> EncodeMng(const std::vector<Pixels>& frames, uint32_t delayMs, bool loop);

// An MNG signature followed by the chunks as given (type, data), each with its length and CRC;
// PictureChunks gives a picture's IHDR, IDAT and IEND to put among them.
struct MngChunk {
  std::string type;
  std::vector<uint8_t> data;
};
std::vector<uint8_t> EncodeMngChunks(const std::vector<MngChunk>& chunks);
std::vector<MngChunk> PictureChunks(const Pixels& pixels);
// The 28-byte MHDR data of a frame of that size, delays in milliseconds.
std::vector<uint8_t> MngHeader(int32_t width, int32_t height);

// The bytes with the 32-bit big-endian values of a PNG or JPEG header patched: width and height
// of the IHDR (PNG, its CRC made right) or of the first start-of-frame marker (JPEG, 16 bits
// each, so at most 65535); for refusal tests.
std::vector<uint8_t> WithClaimedSize(std::vector<uint8_t> bytes, uint32_t width, uint32_t height);

// Writes the bytes to path; false when it cannot.
[[nodiscard]] bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace Corvanta::Frontend::Test
