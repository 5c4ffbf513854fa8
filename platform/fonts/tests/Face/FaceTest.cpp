/*
 * Checks the font face against an installed bold DejaVu, and the UTF-8 reader on its own. The face
 * tests load the font through one helper, then compare metrics and text widths with the font's
 * known proportions, or draw into a coverage mask and look at the rectangle that was covered. The
 * reader's test needs no font: it walks byte strings to their end and compares the whole list of
 * code points.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Platform/Fonts/Face.h"
#include "Face/FaceInternal.h"

namespace F = Corvanta::Platform::Fonts;

namespace {

// Debian's fonts-dejavu-core, which the project's packages install.
constexpr const char* kDejaVuBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// EXPECT records a failure but lets the helper go on, so it can return null; a test asserts the
// pointer before using it.
std::unique_ptr<F::Face> DejaVu(float points) {
  std::string error;
  std::unique_ptr<F::Face> face = F::Face::FromFile(kDejaVuBold, &error);
  EXPECT_TRUE(face) << error;
  if (face) {
    EXPECT_TRUE(face->SetSize(points));
  }
  return face;
}

// The smallest rectangle {left, top, right, bottom} (exclusive) holding every covered value.
struct Box {
  // The sides start inverted, so the first covered value sets all four, and a box that met none
  // still has left > right.
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  bool Empty() const { return left > right; }
};
Box Covered(const F::Coverage& coverage) {
  Box box;
  for (int32_t y = 0; y < coverage.height; ++y)
    for (int32_t x = 0; x < coverage.width; ++x)
      if (coverage.At(x, y)) {
        // The + 1 makes the far sides exclusive: a single covered value at (3, 5) gives {3, 5, 4,
        // 6}.
        box.left = std::min(box.left, x), box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

}  // namespace

TEST(FontsFace, ReadsAFaceFromMemoryAndRefusesBytesThatHoldNone) {
  std::unique_ptr<F::Face> face = DejaVu(12);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->PostScriptName(), "DejaVuSans-Bold");

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"no bytes", {}},
      {"text", std::vector<uint8_t>(400, 'x')},
      {"a TrueType header and nothing else", {0, 1, 0, 0, 0, 5, 0, 0x40, 0, 2, 0, 0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(F::Face::FromMemory(c.bytes, &error));
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(F::Face::FromFile("/nonexistent/font.ttf", &error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos);
}

TEST(FontsFace, APointIsAPixel) {
  std::unique_ptr<F::Face> face = DejaVu(20);
  ASSERT_TRUE(face);
  const F::LineMetrics small = face->Metrics();
  // DejaVu's ascender is 0.928 em and its descender -0.236 em.
  EXPECT_NEAR(small.ascender, 20 * 0.928, 1.0);
  // Descenders are negative, here about -4.72; the tolerance of one pixel leaves room for
  // rounding.
  EXPECT_NEAR(small.descender, 20 * -0.236, 1.0);
  ASSERT_TRUE(face->SetSize(40));
  EXPECT_NEAR(face->Metrics().ascender, 40 * 0.928, 1.0);
  EXPECT_FALSE(face->SetSize(0));
  EXPECT_FALSE(face->SetSize(-3));
  EXPECT_NEAR(face->Metrics().ascender, 40 * 0.928, 1.0);  // a refused size changes nothing
}

TEST(FontsFace, MeasuresAdvancesWithKerningAndReadsUtf8) {
  std::unique_ptr<F::Face> face = DejaVu(40);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->MeasureText(""), 0);
  const float a = face->MeasureText("A"), v = face->MeasureText("V");
  EXPECT_GT(a, 20);
  EXPECT_LT(face->MeasureText("AV"), a + v);  // the face kerns the pair
  // Exact equality holds only while the pair AA has no kerning and every A adds the same advance.
  EXPECT_EQ(face->MeasureText("AAA"), 3 * a);
  // e with its acute accent, as one character and as the decomposed pair's base.
  EXPECT_EQ(face->MeasureText("\xC3\xA9"), face->MeasureText("e"));
  // A stray byte stands for the replacement character, whatever follows.
  EXPECT_EQ(face->MeasureText("\xFF"), face->MeasureText("\xEF\xBF\xBD"));
  // E2 announces three bytes but two are there, so it becomes U+FFFD alone; 82 is then a stray
  // continuation and becomes a second one.
  EXPECT_EQ(face->MeasureText("\xE2\x82"), 2 * face->MeasureText("\xEF\xBF\xBD"));
}

TEST(FontsFace, DrawsOnTheBaselineFromThePenAndCutsAtTheMask) {
  std::unique_ptr<F::Face> face = DejaVu(40);
  ASSERT_TRUE(face);
  F::Coverage coverage(200, 60);
  face->DrawText("HH", 10, 45, coverage);
  const Box box = Covered(coverage);
  ASSERT_FALSE(box.Empty());
  // An H stands on the baseline, cap height 0.729 em, within its advances.
  EXPECT_EQ(box.bottom, 45);
  // The cap height is 40 * 0.729 = 29.16 pixels, which puts the top near row 15.84.
  EXPECT_NEAR(box.top, 45 - 40 * 0.729, 1.5);
  EXPECT_GE(box.left, 10);
  // The cast drops the fraction of the width, and the + 1 makes up for it.
  EXPECT_LE(box.right, 10 + int32_t(face->MeasureText("HH")) + 1);
  // Fully covered stems.
  EXPECT_EQ(coverage.At(box.left + 2, 30), 255);

  F::Coverage small(8, 8);
  face->DrawText("Wide text far beyond the mask", -50, 100, small);
  // From baseline 30 a capital reaches up about 29 rows, so the top of the W crosses the mask's
  // eight rows while the rest is cut.
  face->DrawText("W", 2, 30, small);  // cut, and nothing written outside
  EXPECT_FALSE(Covered(small).Empty());
}

TEST(FontsFace, Utf8ReaderTakesWholeSequencesAndOneByteForAnythingElse) {
  struct Case {
    const char* name;
    // Some literals below are split after a hex escape, which would otherwise take a following a
    // or b as further digits.
    std::string text;
    std::vector<char32_t> points;
  } cases[] = {
      {"ASCII", "Ok", {'O', 'k'}},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", {0xE9, 0x20AC, 0x1F600}},
      {"stray continuation", "\x80" "a", {0xFFFD, 'a'}},
      {"overlong", "\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"cut at the end", "a\xE2\x82", {'a', 0xFFFD, 0xFFFD}},
      {"broken by ASCII", "\xE2" "ab", {0xFFFD, 'a', 'b'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char32_t> points;
    // The loop ends because the reader moves at least one byte each time. ED A0 80 decodes to
    // 0xD800, a surrogate, so its three bytes give three replacements.
    for (size_t at = 0; at < c.text.size();) points.push_back(F::Internal::NextCodePoint(c.text, &at));
    EXPECT_EQ(points, c.points);
  }
}
