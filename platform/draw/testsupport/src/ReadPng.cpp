/*
 * Decodes a PNG through libpng's simplified API into packed RGB bytes and repacks them as opaque
 * frame words. The caller's frame is replaced only at the very end, so a failed read leaves it as
 * it was.
 */
#include <png.h>

#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Platform/Draw/Test/ReferenceImage.h"

namespace Corvanta::Platform::Draw::Test {

bool ReadPng(const std::string& path, Frame* frame, std::string* error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    *error = "cannot read the PNG \"" + path + "\": " + image.message;
    return false;
  }
  // Checked from the header alone, before the pixel buffer is allocated and the sides are cast to
  // int32_t.
  if (image.width == 0 || image.height == 0 || image.width > uint32_t(Frame::kMaxSide) ||
      image.height > uint32_t(Frame::kMaxSide)) {
    // The begin call succeeded, so libpng still holds the open file and its read state.
    png_image_free(&image);
    *error = "the PNG \"" + path + "\" has a size no frame takes";
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    *error = "cannot read the PNG \"" + path + "\": " + image.message;
    png_image_free(&image);
    return false;
  }
  Frame read(int32_t(image.width), int32_t(image.height));
  // A row stride of 0 means rows without padding, so one pointer runs through the whole image, 3
  // bytes a pixel: 40 60 80 becomes 0xFF406080.
  const png_byte* p = rgb.data();
  for (int32_t y = 0; y < read.Height(); ++y) {
    uint32_t* row = read.Row(y);
    for (int32_t x = 0; x < read.Width(); ++x, p += 3)
      row[x] = kOpaqueBlack | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  *frame = std::move(read);
  return true;
}

}  // namespace Corvanta::Platform::Draw::Test
