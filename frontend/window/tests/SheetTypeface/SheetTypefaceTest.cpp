// The system's typeface: its styles measure and draw.
#include "Corvanta/Frontend/Window/SheetTypeface.h"

#include <gtest/gtest.h>

namespace Corvanta::Frontend::Window {
namespace {

TEST(WindowSheetTypeface, EachStyleMeasuresAndDrawsWithinItsBox) {
  SheetTypeface& typeface = GetSheetTypeface();
  const TextStyle regular;
  // The default style, each flag by itself, and both flags together at a larger size.
  for (const TextStyle& style : {regular, TextStyle{true, false, 12}, TextStyle{false, true, 12},
                                 TextStyle{true, true, 20}}) {
    SCOPED_TRACE(style.size);
    const int32_t width = typeface.Width("Agreement", style);
    EXPECT_GT(width, 30);
    EXPECT_GE(typeface.LineHeight(style), int32_t(style.size));
    EXPECT_GT(typeface.Ascent(style), 0);
    Platform::Draw::Frame frame(200, 60);
    // On a white ground any pixel that is not pure white counts as ink, so the faint edges of
    // smoothed letters are checked too.
    frame.Fill(frame.Bounds(), 0xFFFFFFFFu);
    typeface.Draw(frame, "Agreement", style, {10, 10}, 0xFF000000u);
    int32_t inked = 0, outside = 0;
    for (int32_t y = 0; y < 60; ++y) {
      for (int32_t x = 0; x < 200; ++x) {
        if (frame.At(x, y) == 0xFFFFFFFFu) continue;
        // The text starts at 10, 10, which leaves room on the left and above to catch stray ink.
        // The right side allows 2 pixels more than the measured width: a width of 60 accepts x
        // from 10 to 71.
        const bool within = x >= 10 && x < 10 + width + 2 && y >= 10 && y < 10 + typeface.LineHeight(style);
        (within ? inked : outside)++;
      }
    }
    EXPECT_GT(inked, 50);
    EXPECT_EQ(outside, 0);
  }
  // A Width that ignored the style would give equal numbers and fail here.
  EXPECT_GT(typeface.Width("Agreement", TextStyle{true, false, 12}), typeface.Width("Agreement", regular));
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
