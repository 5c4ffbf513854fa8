/*
 * Checks how texts are measured, rendered into cached images and drawn into a frame. Most tests
 * render through RenderTextImage and scan the RGBA pixels for the box of a colour, then compare
 * that box with widths measured directly on the fallback face. Others compare the returned image
 * pointers: the same pointer means one cache entry, different pointers mean different keys. A null
 * font selects the fallback face, so the expected sizes depend on that face being present.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Resources/Font.h"
#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Fonts/Face.h"
#include "Support/ResourcesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Colours are passed as 0xAARRGGBB words, while the rendered images hold their bytes in the order
// R, G, B, A.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kWhite = 0xFFFFFFFFu;
constexpr float kSize = 24;

std::vector<uint8_t> FileBytes(const char* path) {
  std::vector<uint8_t> bytes;
  if (FILE* file = std::fopen(path, "rb")) {
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(file);
  }
  return bytes;
}

// The smallest box {left, top, right, bottom} (exclusive) of the image's pixels that pass.
struct Box {
  // The limits start inverted, so the first passing pixel sets all four and a box that saw none
  // has left > right. A single pixel at x = 7 gives left 7 and right 8.
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  bool Empty() const { return left > right; }
};
// Runs the test on the four bytes of each pixel; rows follow each other without padding, so a
// pixel's offset is (y * width + x) * 4.
template <typename Test>
Box Where(const TextImage& image, Test test) {
  Box box;
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixels.data() + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
      if (!test(p)) continue;
      box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
      box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
    }
  return box;
}
// Premultiplied pixels that are clearly of one colour (or black: the shadow).
bool IsRed(const uint8_t* p) { return p[3] > 128 && p[0] > 3 * (p[1] + 8) && p[0] > 3 * (p[2] + 8); }
// The added 8 keeps dark pixels out: green must exceed 24 even when red and blue are 0. At green
// 255 the others may reach 76, since 3 * (76 + 8) = 252, but not 77. Mixed edge pixels therefore
// count as neither colour.
bool IsGreen(const uint8_t* p) { return p[3] > 128 && p[1] > 3 * (p[0] + 8) && p[1] > 3 * (p[2] + 8); }
// An empty premultiplied pixel has colour 0 as well; only the alpha test tells the shadow from it.
bool IsBlack(const uint8_t* p) { return p[3] > 128 && p[0] < 8 && p[1] < 8 && p[2] < 8; }
bool IsCovered(const uint8_t* p) { return p[3] > 0; }

class TextImagesTest : public ResourcesTest {
 protected:
  // The fallback face's width of a text at kSize, for the boxes the tests expect.
  static float Width(const char* text) {
    const SystemFont font = GetSystemFont(nullptr, kSize);
    return font.face ? font.face->MeasureText(text) : 0;
  }
  // Copies the fallback font under a new name and loads the copy, so that tests get several fonts
  // with the same contents but different paths. The pointer is good only until ClearFonts.
  Font* DejaVuFrom(const char* name) {
    const std::string path = Write(name, FileBytes(kFallbackFontPath));
    return ResourceCache::FindOrLoadFont(path.c_str());
  }
};

}  // namespace

TEST_F(TextImagesTest, TheExtentIsTheShadowedImageSizeAndNeverChanges) {
  const Platform::Fonts::LineMetrics line = GetSystemFont(nullptr, kSize).face->Metrics();
  // The descender is negative, so subtracting it adds the part below the baseline.
  const int32_t lineHeight = int32_t(std::ceil(line.ascender - line.descender));
  struct Case {
    const char* name;
    const char* text;
    int32_t width;  // -1: ceil of the drawn text's width, plus the offset
    int32_t height;
  } cases[] = {
      {"a text", "Install", -1, lineHeight + kTextOffset.y},
      {"marks are not measured", "In|st|all", -1, lineHeight + kTextOffset.y},
      {"the empty text", "", 0, lineHeight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both texts expect the width of "Install", as the marks take no room. The empty text gets no
    // shadow offset: width 0 and the bare line height.
    const int32_t width = c.width >= 0 ? c.width : int32_t(std::ceil(Width("Install"))) + kTextOffset.x;
    const Vector2I extent = GetTextExtent(nullptr, c.text, kSize);
    EXPECT_EQ(extent, (Vector2I{width, c.height}));
    const TextRecord record = RenderTextImage(nullptr, c.text, kSize, kWhite, kWhite, true, true);
    // Measured again after rendering, because a cached image must not alter the answer.
    EXPECT_EQ(GetTextExtent(nullptr, c.text, kSize), extent);
    if (*c.text) {
      ASSERT_TRUE(record.image);
      EXPECT_EQ(record.image->width, extent.x);  // the shadowed image
      EXPECT_EQ(record.image->height, extent.y);
    } else {
      EXPECT_FALSE(record.image);
    }
  }
}

TEST_F(TextImagesTest, TheMarkedStretchTakesTheHighlightAndTheMarksAreNotDrawn) {
  struct Case {
    const char* text;
    const char* drawn;
    const char* before;  // the drawn text before the highlight
    const char* marked;
  } cases[] = {
      {"Press|OK|now", "PressOKnow", "Press", "OK"},
      {"A|B|C|D", "ABCD", "A", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TextRecord record = RenderTextImage(nullptr, c.text, kSize, kRed, kGreen, false, true);
    ASSERT_TRUE(record.image);
    const TextImage& image = *record.image;
    EXPECT_EQ(record.width, int32_t(std::ceil(Width(c.drawn))));
    // For "A|B|C|D" the stretch runs from the width of A to the width of A and B. Green ending
    // there shows that only the first marked stretch is highlighted: the third mark opens no
    // second one, and D keeps the text colour.
    const float start = Width(c.before), end = start + Width(c.marked);
    const Box green = Where(image, IsGreen);
    ASSERT_FALSE(green.Empty());
    // One pixel of slack on either side allows for rounding and smoothed edges.
    EXPECT_GE(green.left, int32_t(start) - 1);
    EXPECT_LE(green.right, int32_t(std::ceil(end)) + 1);
    // The text colour before and after the marked stretch, and nowhere within it.
    const Box red = Where(image, IsRed);
    EXPECT_LT(red.left, green.left);
    EXPECT_GT(red.right, green.right);
    EXPECT_GT(float(red.right), end);
    // A mark would reach below the baseline; these letters do not.
    const int32_t baseline = int32_t(std::lround(double(record.height) + GetSystemFont(nullptr, kSize).face->Metrics().descender));
    EXPECT_LE(Where(image, IsCovered).bottom, baseline + 1);
  }
  // A text without marks is all in the text colour; the highlight still keys it.
  const TextRecord plain = RenderTextImage(nullptr, "Next", kSize, kRed, kGreen, false, true);
  EXPECT_TRUE(Where(*plain.image, IsGreen).Empty());
  EXPECT_NE(RenderTextImage(nullptr, "Next", kSize, kRed, kWhite, false, true).image, plain.image);
}

TEST_F(TextImagesTest, TheShadowIsBlackTwoPixelsRightAndDown) {
  const TextRecord shadowed = RenderTextImage(nullptr, "A|B|C|D", kSize, kRed, kGreen, true, true);
  const TextRecord plain = RenderTextImage(nullptr, "A|B|C|D", kSize, kRed, kGreen, false, true);
  ASSERT_TRUE(shadowed.image);
  ASSERT_TRUE(plain.image);
  EXPECT_EQ(shadowed.image->width, plain.image->width + 2);
  EXPECT_EQ(shadowed.image->height, plain.image->height + 2);
  const Box text = Where(*plain.image, IsCovered);
  // The text has a marked stretch, so both colours together make up its box.
  const Box coloured = Where(*shadowed.image, [](const uint8_t* p) { return IsRed(p) || IsGreen(p); });
  const Box black = Where(*shadowed.image, IsBlack);
  // The text stands where it stands without a shadow; the shadow's far edges lie 2 further on.
  EXPECT_NEAR(coloured.left, text.left, 1);
  EXPECT_NEAR(coloured.top, text.top, 1);
  // The plain text's box counts even faint pixels, while IsBlack wants alpha above 128; the edges
  // may therefore differ by one.
  EXPECT_NEAR(black.right, text.right + 2, 1);
  EXPECT_NEAR(black.bottom, text.bottom + 2, 1);
  EXPECT_GE(black.left, text.left + 1);
  EXPECT_GE(black.top, text.top + 1);
}

TEST_F(TextImagesTest, TheTextColoursAlphaIsTheOpacityOfTheWholeImage) {
  // A mid grey shows both effects: white text makes it lighter and the shadow makes it darker.
  const uint32_t grey = 0xFF404040u;
  struct Case {
    const char* name;
    uint32_t colour;
    int text;    // the brightest channel where the text covers the frame; -1: unchanged frame
    int shadow;  // the darkest channel under the shadow alone
  } cases[] = {
      {"alpha 0 draws nothing", 0x00FFFFFFu, -1, -1},
      {"alpha 128 draws text and shadow at half", 0x80FFFFFFu, 0xA0, 0x20},
      {"alpha 255", 0xFFFFFFFFu, 0xFF, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Platform::Draw::Frame frame(300, 60);
    frame.Fill(frame.Bounds(), grey);
    // At alpha 128 white over 0x40 gives 128 + 64 * 127 / 255 = 160, or 0xA0, and black over it
    // leaves 32, or 0x20. Shadow and text thus fade by the same alpha, taken from the text colour
    // although the highlight is opaque.
    DrawTextImage(frame, nullptr, "HHHH", 40, {10, 5}, c.colour, 0xFFFFFFFFu, true);
    int brightest = 0, darkest = 255;
    bool changed = false;
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 300; ++x) {
        const uint32_t p = frame.At(x, y);
        changed |= p != grey;
        // Grey, white and black have equal channels, so the lowest byte stands for all three.
        brightest = std::max(brightest, int(p & 0xFF));
        darkest = std::min(darkest, int(p & 0xFF));
      }
    if (c.text < 0) {
      EXPECT_FALSE(changed);
      continue;
    }
    EXPECT_NEAR(brightest, c.text, 2);
    EXPECT_NEAR(darkest, c.shadow, 2);
  }
}

TEST_F(TextImagesTest, ADamagedFontGivesNullAndTextsTakeTheFallbackFace) {
  const std::string damaged = Write("Damaged.ttf", std::vector<uint8_t>(2000, 0x41));
  EXPECT_EQ(ResourceCache::FindOrLoadFont(damaged.c_str()), nullptr);
  ASSERT_EQ(Lines().size(), 1u);
  EXPECT_NE(Lines()[0].find("Damaged.ttf holds no font"), std::string::npos) << Lines()[0];
  const SystemFont fallback = GetSystemFont(nullptr, 18);
  ASSERT_NE(fallback.face, nullptr);
  EXPECT_EQ(fallback.face->PostScriptName(), "DejaVuSans-Bold");
  EXPECT_EQ(fallback.size, 18);
  // More than the shadow offset alone, so the text was really measured with the fallback face.
  EXPECT_GT(GetTextExtent(nullptr, "Continue", 18).x, 40);

  Font* font = DejaVuFrom("Title.ttf");
  ASSERT_NE(font, nullptr);
  // A loaded font brings its own face; the fallback is not consulted.
  EXPECT_EQ(GetSystemFont(font, 18).face, &font->GetFace());

  // Without the fallback either, texts measure nothing and draw nothing.
  Testing::SetFallbackFontPath("/nonexistent/font.ttf");
  // The same text at the same size was measured above with a face, so the text cache is emptied
  // before it is asked again.
  Testing::ClearTextImages();
  EXPECT_EQ(GetSystemFont(nullptr, 18).face, nullptr);
  // Without a face the width is 0 and only the shadow offset remains.
  EXPECT_EQ(GetTextExtent(nullptr, "Continue", 18).x, kTextOffset.x);
  EXPECT_FALSE(RenderTextImage(nullptr, "Continue", 18, kWhite, kWhite, true, true).image);
  // The first line is the damaged font's; the three calls without a face add just one more.
  EXPECT_EQ(Lines().size(), 2u);  // the missing fallback, once
}

TEST_F(TextImagesTest, FontsTextsAndSizesKeyTheirOwnImages) {
  // Two files of one family are two fonts: their images are not shared.
  Font* first = DejaVuFrom("First.ttf");
  Font* second = DejaVuFrom("Second.ttf");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetName(), second->GetName());
  // The names are equal because the bytes are; the identity is what keeps the two fonts' images
  // apart.
  EXPECT_NE(first->GetIdentity(), second->GetIdentity());
  const TextRecord a = RenderTextImage(first, "Install", kSize, kWhite, kWhite, true, true);
  const TextRecord b = RenderTextImage(second, "Install", kSize, kWhite, kWhite, true, true);
  EXPECT_NE(a.image, b.image);
  EXPECT_EQ(Testing::TextImageCacheEntries(), 2u);

  // A font made after the first ones were cleared is another font, wherever it lies in memory.
  const uint64_t before = second->GetIdentity();
  // The first two fonts must not be used after this call, which is why the identity was read
  // before it. A new font may get an old address, so identities keep growing instead of being
  // reused.
  ResourceCache::ClearFonts();
  Font* later = DejaVuFrom("Later.ttf");
  ASSERT_NE(later, nullptr);
  EXPECT_GT(later->GetIdentity(), before);

  // Two long texts with the same first 5000 bytes are two texts.
  const std::string start(5000, 'W');
  const TextRecord one = RenderTextImage(nullptr, (start + "1").c_str(), 12, kWhite, kWhite, false, true);
  const TextRecord two = RenderTextImage(nullptr, (start + "2").c_str(), 12, kWhite, kWhite, false, true);
  ASSERT_TRUE(one.image);
  // The texts differ only in their last byte, so the key has to cover the whole text and not a
  // prefix.
  EXPECT_NE(one.image, two.image);

  // Sizes and colours: each its own image; sizes beyond the bounds are the bounds.
  EXPECT_NE(RenderTextImage(nullptr, "Go", 12, kWhite, kWhite, false, true).image,
            RenderTextImage(nullptr, "Go", 13, kWhite, kWhite, false, true).image);
  EXPECT_NE(RenderTextImage(nullptr, "Go", 12, kRed, kWhite, false, true).image,
            RenderTextImage(nullptr, "Go", 12, kGreen, kWhite, false, true).image);
  // The size is brought within its bounds before it becomes part of the key, so 10000 and the
  // maximum share one image.
  EXPECT_EQ(RenderTextImage(nullptr, "Go", 10000, kWhite, kWhite, false, true).image,
            RenderTextImage(nullptr, "Go", kMaxFontSize, kWhite, kWhite, false, true).image);
  EXPECT_EQ(GetTextExtent(nullptr, "Go", 0), GetTextExtent(nullptr, "Go", kMinFontSize));
  EXPECT_EQ(GetTextExtent(nullptr, "Go", -5), GetTextExtent(nullptr, "Go", kMinFontSize));
}

TEST_F(TextImagesTest, ALongTextIsCutAtTheWidestImage) {
  const std::string label(400, 'M');
  const TextRecord record = RenderTextImage(nullptr, label.c_str(), kMaxFontSize, kWhite, kWhite, true, true);
  ASSERT_TRUE(record.image);
  // The shadow is on, so its offset lies within the widest image and is not added on top.
  EXPECT_EQ(record.image->width, kMaxTextImageWidth);
  EXPECT_EQ(GetTextExtent(nullptr, label.c_str(), kMaxFontSize).x, kMaxTextImageWidth);
}

TEST_F(TextImagesTest, ProgressTextsStayWithinTheCachesBoundAndComeBackTheSame) {
  const TextRecord first = RenderTextImage(nullptr, "Installing file 0", 14, kWhite, kWhite, true, true);
  ASSERT_TRUE(first.image);
  // A copy of the pixels, to compare with the second rendering after the loop.
  const std::vector<uint8_t> pixels = first.image->pixels;
  for (int i = 1; i <= 20000; ++i) {
    const std::string text = "Installing file " + std::to_string(i);
    (void)GetTextExtent(nullptr, text.c_str(), 14);
    (void)RenderTextImage(nullptr, text.c_str(), 14, kWhite, kWhite, true, true);
    // Checked after each text, since a bound that held only at the end would miss an overshoot on
    // the way.
    ASSERT_LE(Testing::TextImageCacheBytes(), kTextImageCacheBytes) << i;
  }
  // Fewer entries than texts shows that old ones were dropped.
  EXPECT_LT(Testing::TextImageCacheEntries(), 20000u);
  const TextRecord again = RenderTextImage(nullptr, "Installing file 0", 14, kWhite, kWhite, true, true);
  ASSERT_TRUE(again.image);
  EXPECT_NE(again.image, first.image);  // evicted, rendered again ...
  EXPECT_EQ(again.width, first.width);  // ... identically
  EXPECT_EQ(again.height, first.height);
  EXPECT_EQ(again.image->pixels, pixels);
}

TEST_F(TextImagesTest, LettersBeyondAsciiAreDrawn) {
  // o and o with diaeresis share their advance in DejaVu; the diaeresis is drawn above the o.
  EXPECT_EQ(GetTextExtent(nullptr, "Gr\xC3\xB6ne", kSize), GetTextExtent(nullptr, "Grone", kSize));
  const TextRecord umlaut = RenderTextImage(nullptr, "\xC3\xB6", kSize, kWhite, kWhite, false, true);
  const TextRecord plain = RenderTextImage(nullptr, "o", kSize, kWhite, kWhite, false, true);
  ASSERT_TRUE(umlaut.image);
  ASSERT_TRUE(plain.image);
  // Rows count downwards, so a smaller top lies higher; more than two rows of difference is the
  // diaeresis, not rounding.
  EXPECT_LT(Where(*umlaut.image, IsCovered).top, Where(*plain.image, IsCovered).top - 2);
  // Three-byte sequences must also yield a width beyond the bare shadow offset.
  EXPECT_GT(GetTextExtent(nullptr, "\xE2\x82\xAC 5 \xE2\x80\x94 fertig", kSize).x, kTextOffset.x);
}

}  // namespace Corvanta::Frontend::Test
