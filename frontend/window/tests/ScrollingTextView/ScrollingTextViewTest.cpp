// The scrolling text view with the fixed typeface: 6 pixels a byte, lines of 14.
#include "Corvanta/Frontend/Window/ScrollingTextView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixedTypeface.h"

namespace Corvanta::Frontend::Window {
namespace {

// A document that cannot be read fails the test here, but what was read so far is still returned
// and the test goes on.
HtmlDocument Document(const std::string& html) {
  HtmlDocument document;
  std::string error;
  EXPECT_TRUE(ReadHtml(html, &document, &error));
  return document;
}

// Twenty paragraphs of one line: 20 * 14 + 19 * 7 + 2 * 6 = 425 high.
std::string LongDocument() {
  std::string html;
  for (int i = 0; i < 20; ++i) html += "<p>line " + std::to_string(i) + "</p>";
  return html;
}

// The view's frame is given as top, left, bottom, right: 100 high and 200 wide, with its corner at
// x 10, y 50. The expected offsets and hit points below are worked out from these numbers.
class WindowScrollingTextView : public ::testing::Test {
 protected:
  WindowScrollingTextView() : view({50, 10, 150, 210}, typeface) {
    view.SetLinkHandler([this](const LaidOutPiece& piece) { followed.push_back(piece.link); });
  }
  FixedTypeface typeface;
  ScrollingTextView view;
  std::vector<std::string> followed;
};

TEST_F(WindowScrollingTextView, TheWheelScrollsToTheEndAndNoFurther) {
  view.SetDocument(Document(LongDocument()));
  EXPECT_EQ(view.ContentHeight(), 425);
  // The content's 425 less the view's height of 100.
  EXPECT_EQ(view.MaxOffset(), 325);
  EXPECT_FALSE(view.IsScrolledToEnd());
  view.Wheel(-1);
  EXPECT_EQ(view.Offset(), 0);
  // A notch is 40 pixels, so eight give 320, five short of the end. One more would make 360 and is
  // cut to 325. In the same way the notch upwards from the top stays at 0.
  view.Wheel(8);
  EXPECT_EQ(view.Offset(), 320);
  EXPECT_FALSE(view.IsScrolledToEnd());
  view.Wheel(1);
  EXPECT_EQ(view.Offset(), 325);
  EXPECT_TRUE(view.IsScrolledToEnd());
  view.SetDocument(Document("<p>next</p>"));  // a new document starts at its top
  EXPECT_EQ(view.Offset(), 0);
}

TEST_F(WindowScrollingTextView, ADocumentThatFitsIsAtItsEndFromTheStart) {
  // An empty document and one of a single line, 14 + 2 * 6 = 26 high, both fit into 100. With
  // nothing to scroll there is no thumb, and the end counts as reached at once.
  for (const char* html : {"", "<p>short</p>"}) {
    SCOPED_TRACE(html);
    view.SetDocument(Document(html));
    EXPECT_TRUE(view.IsScrolledToEnd());
    EXPECT_TRUE(view.Thumb().IsEmpty());
  }
}

TEST_F(WindowScrollingTextView, TheScrollerPagesOnItsTrackAndDragsByItsThumb) {
  view.SetDocument(Document(LongDocument()));
  const RectI thumb = view.Thumb();
  ASSERT_FALSE(thumb.IsEmpty());
  EXPECT_EQ(thumb.top, 50);
  EXPECT_TRUE(view.MouseDown({thumb.left + 1, 140}));  // the track below the thumb
  EXPECT_EQ(view.Offset(), 86);                          // a page less a line
  view.MouseUp({thumb.left + 1, 140});
  // Paging has moved the thumb, so its place is read again; a press at the old place could hit the
  // track and page instead of starting a drag.
  const RectI moved = view.Thumb();
  view.MouseDown({moved.left + 1, moved.top + 1});
  // Far beyond the track's end: the offset has to stop at its maximum.
  view.MouseDragged({moved.left + 1, moved.top + 500});
  EXPECT_TRUE(view.IsScrolledToEnd());
  view.MouseUp({moved.left + 1, moved.top + 500});
  EXPECT_FALSE(view.MouseDown({5, 60}));  // outside the view
  EXPECT_TRUE(followed.empty());
}

TEST_F(WindowScrollingTextView, ALinkIsFollowedWhenPressedAndReleasedOnIt) {
  view.SetDocument(Document("<p>go <a href=\"https://example.org/\">there</a> now</p>"));
  // The text starts 6 in and down; "go " is 18 wide, " now" follows the link's 30.
  const Vector2I onLink{10 + 6 + 18 + 5, 50 + 6 + 5};
  // Inside "go ", which covers x 16 to 34; the link covers x 34 to 64 on the same line.
  const Vector2I offLink{10 + 6 + 5, 50 + 6 + 5};
  ASSERT_NE(view.LinkAt(onLink), nullptr);
  EXPECT_EQ(view.LinkAt(onLink)->link, "https://example.org/");
  EXPECT_EQ(view.LinkAt(offLink), nullptr);

  view.MouseDown(onLink);
  view.MouseUp(onLink);
  EXPECT_EQ(followed, std::vector<std::string>{"https://example.org/"});
  // Press and release must both hit the link. Each of these two half clicks misses it once, so the
  // count stays at the one link followed above.
  view.MouseDown(onLink);
  view.MouseUp(offLink);  // released elsewhere
  view.MouseDown(offLink);
  view.MouseUp(onLink);  // pressed elsewhere
  EXPECT_EQ(followed.size(), 1u);
}

TEST_F(WindowScrollingTextView, ScrolledLinesAreHitAndDrawnWhereTheyAreShown) {
  view.SetDocument(Document(LongDocument() + "<p><a href=\"end\">end</a></p>"));
  // Half a line above the bottom padding, at y 137. Before scrolling an ordinary line is shown
  // there, so a hit on the link proves that the offset is taken into account.
  const Vector2I lastLine{10 + 6 + 3, 150 - 6 - 7};
  EXPECT_EQ(view.LinkAt(lastLine), nullptr);
  view.ScrollTo(view.MaxOffset());
  ASSERT_NE(view.LinkAt(lastLine), nullptr);

  Platform::Draw::Frame frame(300, 200);
  view.Draw(frame, {0, 0});
  EXPECT_EQ(frame.At(lastLine.x, lastLine.y), 0xFF1F4FB8u);  // the link's colour
  // After scrolling, most of the document lies above the view's top edge at 50 and would be
  // painted here if drawing were not clipped to the view.
  EXPECT_EQ(frame.At(30, 40), Platform::Draw::kOpaqueBlack);  // nothing drawn above the view
  EXPECT_EQ(frame.At(30, 160), Platform::Draw::kOpaqueBlack);  // nor below it
  // Draw narrows the clip to the view and has to put it back, or whatever is drawn next into the
  // same frame would be cut off.
  EXPECT_EQ(frame.Clip(), frame.Bounds());
  Platform::Draw::Frame moved(300, 300);
  view.Draw(moved, {0, 100});  // in a sheet 100 down
  EXPECT_EQ(moved.At(lastLine.x, lastLine.y + 100), 0xFF1F4FB8u);
}

TEST_F(WindowScrollingTextView, ANarrowerFrameLaysTheDocumentOutAgain) {
  view.SetDocument(Document("<p>aa bb cc dd</p>"));
  EXPECT_EQ(view.Layout().lines.size(), 1u);
  // This leaves 40 pixels for text. "aa bb" takes 30 and fits, "aa bb cc" would take 48, so the
  // line breaks after "bb". The document is not set again: the new frame alone causes the new
  // layout.
  view.SetFrame({50, 10, 150, 10 + 40 + ScrollingTextView::kScrollerWidth + 2 * ScrollingTextView::kPadding});
  EXPECT_EQ(view.Layout().lines.size(), 2u);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
