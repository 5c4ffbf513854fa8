/*
 * Draws one page end to end and checks single pixels of the result. A JPEG and a half-transparent
 * PNG are written to the temporary folder, loaded through the resource cache and blitted into a
 * 200 by 120 frame with a text on top. The frame is then written as a PNG and read back with
 * libpng, so the checks see what reached the file, not the frame's memory.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/PngWriter.h"
#include "Support/ResourcesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

class CompositeTest : public ResourcesTest {};

// The frame's word of a decoded PNG pixel read back with libpng.
std::vector<uint32_t> ReadBack(const std::string& path, Vector2I* size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The bytes B, G, R, A read as one little-endian word give 0xAARRGGBB, the form in which the
  // test writes its colours.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint32_t> pixels(PNG_IMAGE_SIZE(image) / 4);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  *size = {int32_t(image.width), int32_t(image.height)};
  return pixels;
}

}  // namespace

TEST_F(CompositeTest, APageOfPicturesAndTextsIsCompositedAndWrittenAsPng) {
  Image* backdrop = LoadImage(Write("backdrop.jpg", EncodeJpeg(Pixels(160, 100, 0xFF3060A0u), JpegKind::kColour, 100)).c_str());
  Image* button = LoadImage(Write("button.png", EncodePng(Pixels(40, 20, 0x80FFFFFFu))).c_str());
  ASSERT_NE(backdrop, nullptr);
  ASSERT_NE(button, nullptr);

  Platform::Draw::Frame frame(200, 120);
  BlitImage(frame, backdrop, {0, 0}, {0, 0, 100, 160}, 255);
  BlitImage(frame, button, {100, 70}, {0, 0, 20, 40}, 255);  // half white over the backdrop, cut at its edge
  BlitImage(frame, nullptr, {170, 0}, {0, 0, 10, 10}, 0);    // no picture: black
  DrawTextImage(frame, nullptr, "Install", 20, {10, 10}, 0xFFFFFF00u, 0xFFFFFFFFu, true);
  const std::string path = temp.Join("page.png");
  std::string error;
  ASSERT_TRUE(Platform::Draw::WritePng(frame, path, &error)) << error;

  Vector2I size;
  const std::vector<uint32_t> pixels = ReadBack(path, &size);
  ASSERT_EQ(size, (Vector2I{200, 120}));
  auto at = [&](int32_t x, int32_t y) { return pixels[size_t(y) * 200 + size_t(x)]; };
  // Compares the three colour channels and leaves alpha out; a difference of up to 3 per channel
  // absorbs the JPEG's loss.
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 3) return false;
    return true;
  };
  EXPECT_TRUE(near(at(5, 90), 0xFF3060A0u)) << std::hex << at(5, 90);      // the backdrop
  // White at alpha 0x80 over red 0x30 gives 128 + 48 * 127 / 255 = 152, which is 0x98; green and
  // blue follow the same way.
  EXPECT_TRUE(near(at(120, 80), 0xFF98B0D0u)) << std::hex << at(120, 80);  // half white over it
  EXPECT_TRUE(near(at(150, 110), 0xFF000000u)) << std::hex << at(150, 110);  // beyond the backdrop: the frame's black
  EXPECT_EQ(at(175, 5), 0xFF000000u);
  // The text: yellow somewhere in its box, the backdrop around it.
  bool yellow = false;
  for (int32_t y = 10; y < 40; ++y)
    for (int32_t x = 10; x < 100; ++x) yellow |= near(at(x, y), 0xFFFFFF00u);
  EXPECT_TRUE(yellow);
  EXPECT_TRUE(near(at(5, 5), 0xFF3060A0u));
}

}  // namespace Corvanta::Frontend::Test
