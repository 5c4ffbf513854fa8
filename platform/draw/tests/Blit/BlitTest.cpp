/*
 * Holds the blit to two references. A table of clamping, depth and opacity cases is compared pixel
 * by pixel with a floating-point formula, allowing a difference of 1 per channel, and seeded
 * random rows are compared exactly with the scalar row loop. The last test exercises the frame
 * itself: refused sizes, the clip and the fill.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "Blit/BlitInternal.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace D = Corvanta::Platform::Draw;
using D::Frame;
using D::Picture;
using D::RectI;
using D::Vector2I;

namespace {

// The three colour channels differ, so a blit that mixed up their order would not match.
constexpr uint32_t kBackground = 0xFF204060u;

// A picture whose every pixel has its own colour, so that a misplaced row or column shows.
struct TestPicture {
  // picture.pixels points into this buffer, so it must not be resized after the constructor, and
  // the object must outlive the blit.
  std::vector<uint8_t> bytes;
  Picture picture;
  TestPicture(int32_t width, int32_t height, uint32_t bitsPerPixel, uint8_t alpha = 255) {
    const size_t depth = bitsPerPixel / 8;
    // Depth 0, the case without a picture, still gets one byte per pixel.
    bytes.resize(size_t(width) * size_t(height) * (depth ? depth : 1));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * depth;
        // Fewer than three bytes cannot hold the channels written below, so a 16-bit picture keeps
        // its zero bytes.
        if (depth < 3) continue;
        // Premultiplied: no channel above the alpha.
        p[0] = uint8_t((x * 37 + 11) % (alpha + 1));
        // With alpha 200 the modulus is 201: in row 4, 4 * 53 + 7 = 219 becomes 18.
        p[1] = uint8_t((y * 53 + 7) % (alpha + 1));
        p[2] = uint8_t((x * 17 + y * 29) % (alpha + 1));
        if (depth == 4) p[3] = alpha;
      }
    picture = {bytes.data(), width, height, bitsPerPixel};
  }
  const uint8_t* At(int32_t x, int32_t y) const {
    return bytes.data() + (size_t(y) * size_t(picture.width) + size_t(x)) * (picture.bitsPerPixel / 8);
  }
};

// The exact result in floating point: the picture's channels (premultiplied when there is alpha)
// scaled by the opacity, over the frame's.
uint32_t Reference(uint32_t frame, const uint8_t* in, uint32_t bitsPerPixel, uint8_t opacity) {
  const double o = opacity / 255.0;
  // Without an alpha channel the pixel counts as opaque, and the opacity alone decides how much of
  // the frame stays.
  const double a = (bitsPerPixel == 32 ? in[3] / 255.0 : 1.0) * o;
  auto channel = [&](uint8_t s, uint32_t d) {
    return uint32_t(std::lround(std::min(255.0, s * o + double(d) * (1.0 - a))));
  };
  return 0xFF000000u | channel(in[0], (frame >> 16) & 0xFF) << 16 | channel(in[1], (frame >> 8) & 0xFF) << 8 |
         channel(in[2], frame & 0xFF);
}

// The blit rounds the scaled colour, the scaled alpha and the frame's share separately, while
// Reference rounds once. At opacity 128, a channel of 160 with alpha 200 over 96 gives 80 + 58 =
// 138 in the blit and 138.52, so 139, in Reference.
bool Within1(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    // Converted to int before subtracting, so that a difference of -1 does not wrap around.
    const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    if (d < -1 || d > 1) return false;
  }
  return true;
}

Frame Background(int32_t width, int32_t height) {
  Frame frame(width, height);
  // Fill obeys the clip, which on a new frame is still the whole of it; a test must set its own
  // clip after this.
  frame.Fill(frame.Bounds(), kBackground);
  return frame;
}

}  // namespace

TEST(DrawBlit, CompositesWithinOneOfTheExactResultAndOnlyWhereItShould) {
  struct Case {
    const char* name;
    uint32_t bitsPerPixel;  // 0: no picture
    uint8_t alpha;
    uint8_t opacity;
    // Rectangles run top, left, bottom, right, but the origin is x, y: source {0, 0, 10, 20} at
    // origin {3, 2} lands on {2, 3, 12, 23}.
    RectI source;
    Vector2I origin;
    RectI clip;        // within the 40 x 30 frame
    RectI changed;     // the frame's pixels that change (or fill black); empty: none
  } cases[] = {
      {"no picture fills black", 0, 255, 0, {2, 3, 12, 13}, {5, 4}, {0, 0, 30, 40}, {6, 8, 16, 18}},
      {"opacity 0", 32, 255, 0, {0, 0, 10, 10}, {1, 1}, {0, 0, 30, 40}, {}},
      {"16-bit picture", 16, 255, 255, {0, 0, 10, 10}, {1, 1}, {0, 0, 30, 40}, {}},
      {"24 bits, opacity 255", 24, 255, 255, {0, 0, 10, 20}, {3, 2}, {0, 0, 30, 40}, {2, 3, 12, 23}},
      {"24 bits, opacity 128", 24, 255, 128, {0, 0, 10, 20}, {3, 2}, {0, 0, 30, 40}, {2, 3, 12, 23}},
      {"32 bits, opacity 255", 32, 200, 255, {0, 0, 10, 20}, {3, 2}, {0, 0, 30, 40}, {2, 3, 12, 23}},
      {"32 bits, opacity 128", 32, 200, 128, {0, 0, 10, 20}, {3, 2}, {0, 0, 30, 40}, {2, 3, 12, 23}},
      {"32 bits, opaque", 32, 255, 255, {0, 0, 10, 20}, {0, 0}, {0, 0, 30, 40}, {0, 0, 10, 20}},
      {"source larger than the picture", 32, 255, 255, {-5, -5, 100, 100}, {1, 2}, {0, 0, 30, 40}, {2, 1, 12, 21}},
      {"origin off the frame, up and left", 24, 255, 255, {0, 0, 10, 20}, {-15, -6}, {0, 0, 30, 40}, {0, 0, 4, 5}},
      {"origin off the frame, far right", 24, 255, 255, {0, 0, 10, 20}, {INT32_MAX - 5, 0}, {0, 0, 30, 40}, {}},
      {"origin off the frame, far left", 24, 255, 255, {0, 0, 10, 20}, {INT32_MIN + 5, INT32_MIN}, {0, 0, 30, 40}, {}},
      {"a clip", 32, 255, 128, {0, 0, 10, 20}, {3, 2}, {5, 10, 8, 14}, {5, 10, 8, 14}},
      {"no picture within a clip", 0, 255, 255, {0, 0, 30, 40}, {0, 0}, {5, 10, 8, 14}, {5, 10, 8, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 20 wide and 10 high: the source {-5, -5, 100, 100} is clamped to {0, 0, 10, 20}, which at
    // origin {1, 2} covers {2, 1, 12, 21}.
    const TestPicture test(20, 10, c.bitsPerPixel, c.alpha);
    Frame frame = Background(40, 30);
    frame.SetClip(c.clip);
    D::Blit(frame, c.bitsPerPixel ? &test.picture : nullptr, c.source, c.origin, c.opacity);
    // The whole frame is scanned, so a pixel written outside the expected rectangle fails too.
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const bool inside = x >= c.changed.left && x < c.changed.right && y >= c.changed.top && y < c.changed.bottom;
        const uint32_t got = frame.At(x, y);
        if (!inside) {
          ASSERT_EQ(got, kBackground) << x << "," << y;
        } else if (c.bitsPerPixel == 0) {
          ASSERT_EQ(got, D::kOpaqueBlack) << x << "," << y;
        } else {
          // Subtracting the origin leads back to the picture: at origin {-15, -6}, frame pixel 0,0
          // shows picture pixel 15,6. TestPicture::At checks no bounds, so a case's changed
          // rectangle must map inside the picture.
          const uint32_t expected = Reference(kBackground, test.At(x - c.origin.x, y - c.origin.y), c.bitsPerPixel, c.opacity);
          ASSERT_TRUE(Within1(got, expected)) << x << "," << y << std::hex << " got " << got << " want " << expected;
        }
      }
  }
}

TEST(DrawBlit, TheFourPixelLoopGivesWhatTheScalarLoopGives) {
  // The fixed seed makes each run draw the same rows, so a failure can be repeated.
  std::mt19937 random(7);
  // Every row length from 1 to 37, so that each remainder after groups of four is met, with
  // alphas 0 and 255 among the random ones, at a range of opacities.
  for (int opacity : {1, 64, 127, 128, 200, 254, 255}) {
    for (int32_t width = 1; width <= 37; ++width) {
      SCOPED_TRACE(testing::Message() << "opacity " << opacity << ", width " << width);
      std::vector<uint8_t> bytes(size_t(width) * 4);
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t choice = random() % 4;
        const uint8_t alpha = choice == 0 ? 0 : choice == 1 ? 255 : uint8_t(random());
        // Alpha 0 makes all four bytes 0, which is what lets four such pixels in a group take the
        // vector loop's early skip.
        for (int i = 0; i < 3; ++i) bytes[size_t(x) * 4 + size_t(i)] = alpha ? uint8_t(random() % (alpha + 1u)) : 0;
        bytes[size_t(x) * 4 + 3] = alpha;
      }
      Frame frame(width, 1);
      std::vector<uint32_t> scalar(static_cast<size_t>(width));
      // Both buffers start from the same opaque pixels. The alpha must be 0xFF because the vector
      // loop leaves skipped pixels untouched, whereas the scalar loop writes 0xFF each time.
      for (int32_t x = 0; x < width; ++x) frame.Row(0)[x] = scalar[size_t(x)] = 0xFF000000u | (random() & 0xFFFFFF);
      const Picture picture{bytes.data(), width, 1, 32};
      // At width 37 the vector loop takes nine groups and leaves one pixel to the scalar loop. In
      // a build without SSE2 both sides run the scalar loop.
      D::Blit(frame, &picture, {0, 0, 1, width}, {0, 0}, uint8_t(opacity));
      D::Internal::BlitRow32Scalar(scalar.data(), bytes.data(), width, uint8_t(opacity));
      for (int32_t x = 0; x < width; ++x) ASSERT_EQ(frame.At(x, 0), scalar[size_t(x)]) << x;
    }
  }
}

TEST(DrawFrame, RefusesSidesItCannotHoldAndKeepsTheClipWithinItself) {
  EXPECT_EQ(Frame(0, 10).Width(), 0);
  EXPECT_EQ(Frame(10, Frame::kMaxSide + 1).Height(), 0);
  Frame empty(-1, 5);
  D::Blit(empty, nullptr, {0, 0, 5, 5}, {0, 0}, 255);  // draws nothing, and nowhere
  EXPECT_EQ(empty.At(0, 0), 0u);

  Frame frame(8, 6);
  EXPECT_EQ(frame.At(7, 5), D::kOpaqueBlack);
  EXPECT_EQ(frame.At(8, 0), 0u);
  // Intersected with the bounds {0, 0, 6, 8}, this leaves rows 0 to 5 and columns 2 to 4.
  frame.SetClip({-4, 2, 100, 5});
  EXPECT_EQ(frame.Clip(), (RectI{0, 2, 6, 5}));
  // Asks for the whole frame, but only the clip changes: column 1 stays black and column 2 takes
  // the colour.
  frame.Fill(frame.Bounds(), 0x00123456u);
  EXPECT_EQ(frame.At(1, 0), D::kOpaqueBlack);
  EXPECT_EQ(frame.At(2, 0), 0xFF123456u);  // opaque, whatever alpha the colour had
  frame.ResetClip();
  EXPECT_EQ(frame.Clip(), frame.Bounds());
}
