// Laying out documents with the fixed typeface (6 pixels a byte, lines of 14 at the body size).
#include "Corvanta/Frontend/Window/TextLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "FixedTypeface.h"

namespace Corvanta::Frontend::Window {
namespace {

// The document and the typeface are gone once this returns, so the tests read the layout with
// neither alive.
TextLayout LayOut(const std::string& html, int32_t width) {
  HtmlDocument document;
  std::string error;
  // An ASSERT_ macro returns without a value and cannot be used in a function with a result, so a
  // failed read is reported and the layout still runs.
  EXPECT_TRUE(ReadHtml(html, &document, &error));
  FixedTypeface typeface;
  return LayOutDocument(document, width, typeface);
}

// Each line as "top:x=text|x=text".
std::string Lines(const TextLayout& layout) {
  std::string out;
  // A line without pieces still prints its top and a colon, which is how "28:" shows the empty
  // line kept between two breaks.
  for (const LaidOutLine& line : layout.lines) {
    out += std::to_string(line.top) + ":";
    for (const LaidOutPiece& piece : line.pieces) out += std::to_string(piece.x) + "=" + piece.text + "|";
    out += "\n";
  }
  return out;
}

TEST(WindowTextLayout, WrapsWordsAndPlacesBlocksTable) {
  struct Case {
    const char* name;
    const char* html;
    int32_t width;
    const char* lines;
    int32_t height;
  } cases[] = {
      {"one line", "<p>aa bb</p>", 100, "0:0=aa bb|\n", 14},
      // "aa bb" is 30 wide; "cc" would end at 48.
      {"wrapped at a space", "<p>aa bb cc</p>", 40, "0:0=aa bb|\n14:0=cc|\n", 28},
      {"paragraphs apart by half a line", "<p>a</p><p>b</p>", 100, "0:0=a|\n21:0=b|\n", 35},
      {"a break, and an empty line kept", "a<br>b<br><br>c", 100, "0:0=a|\n14:0=b|\n28:\n42:0=c|\n", 56},
      {"a word wider than the width broken", "<p>abcdefghij</p>", 24, "0:0=abcd|\n14:0=efgh|\n28:0=ij|\n", 42},
      {"styles apart in pieces", "<p>a <b>b</b> c</p>", 100, "0:0=a|6= b|18= c|\n", 14},
      {"list items indented with hanging markers", "<ul><li>a<ul><li>b</ul></ul>", 100,
       "0:0=\xE2\x80\xA2|20=a|\n17:17=\xE2\x80\xA2|40=b|\n", 31},
      {"a heading larger", "<h1>T</h1>x", 100, "0:0=T|\n33:0=x|\n", 47},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextLayout layout = LayOut(c.html, c.width);
    // In the styles case the space belongs to the piece after it: " b" starts at 6 and is two
    // bytes, 12 wide, so " c" starts at 18. The list bullet is three bytes, 18 wide: the nested
    // one runs from 17 to 35, 5 short of its text at 40.
    EXPECT_EQ(Lines(layout), c.lines);
    EXPECT_EQ(layout.height, c.height);
  }
}

TEST(WindowTextLayout, LinksKeepTheirAddressAcrossLines) {
  TextLayout layout = LayOut("<p>see <a href=\"https://e.org/\" target=_blank>the long link</a></p>", 60);
  ASSERT_EQ(layout.lines.size(), 2u);
  // "see" and " the" end at 42; " long" would end at 72, past 60, so the link is split between the
  // lines.
  EXPECT_EQ(Lines(layout), "0:0=see|18= the|\n14:0=long link|\n");
  EXPECT_EQ(layout.lines[0].pieces[0].link, "");
  EXPECT_EQ(layout.lines[0].pieces[1].link, "https://e.org/");
  EXPECT_TRUE(layout.lines[1].pieces[0].newWindow);
  EXPECT_EQ(LayOut("", 100).height, 0);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
