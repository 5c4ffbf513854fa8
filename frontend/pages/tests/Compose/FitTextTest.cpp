// Fitting texts and paths into a width, on a measure where every byte is 10 pixels wide; and
// setting a widget's text.
#include <cstring>
#include <string>

#include "Corvanta/Frontend/Pages/Test/PageTextTesting.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Counts bytes, not letters, so an "Ä" is 20 wide; the size is ignored and the height is 12
// throughout.
Vector2I Monospace(Font*, const char* text, float) { return {int32_t(10 * std::strlen(text)), 12}; }

class PagesFitText : public PagesTest {
 protected:
  // The measure is shared by the whole process, so the destructor takes it out again before
  // another fixture measures text.
  PagesFitText() { Testing::SetTextMeasure(Monospace); }
  ~PagesFitText() override { Testing::SetTextMeasure(nullptr); }
};

TEST_F(PagesFitText, TextsAreCutBetweenCharactersWithTheSuffix) {
  struct Case {
    const char* name;
    const char* text;
    Vector2I maximum;
    bool fits;
    const char* result;
  } cases[] = {
      {"16 characters into 10", "ABCDEFGHIJKLMNOP", {100, 12}, true, "ABCDEFG..."},
      {"a text that fits", "ABC", {100, 12}, true, "ABC"},
      {"too narrow for the suffix", "ABCDEFGHIJKLMNOP", {25, 12}, false, "ABCDEFGHIJKLMNOP"},
      {"too tall", "ABC", {100, 11}, false, "ABC"},
      {"a width of 0", "ABCDEFGHIJKLMNOP", {0, 12}, false, "ABCDEFGHIJKLMNOP"},
      {"a width of -5", "ABCDEFGHIJKLMNOP", {-5, 12}, false, "ABCDEFGHIJKLMNOP"},
      // Eight bytes would fit, but the eighth is the first half of an "Ä".
      {"a cut inside a letter", "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84", {80, 12}, true,
       "\xC3\x84\xC3\x84..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.text;
    // A refused text must come back unchanged. A width of 100 holds 10 bytes, 3 of them the
    // suffix, which leaves "ABCDEFG". At 80 there is room for five bytes, but the fifth would
    // split the third "Ä", so four are kept.
    EXPECT_EQ(InstallerUI::FitText(c.maximum, nullptr, 12, text, "..."), c.fits);
    EXPECT_EQ(text, c.result);
  }
}

TEST_F(PagesFitText, PathsLoseTheirMiddleComponentsFirst) {
  struct Case {
    const char* name;
    const char* path;
    int32_t width;
    const char* result;
  } cases[] = {
      {"a volume keeps its name", "/Volumes/Disk/Apps/Games/Setup", 290, "/Volumes/Disk/.../Games/Setup"},
      {"then the next goes", "/Volumes/Disk/Apps/Games/Setup", 250, "/Volumes/Disk/.../Setup"},
      {"then the text is cut", "/Volumes/Disk/Apps/Games/Setup", 200, "/Volumes/Disk/......"},
      {"a home folder", "/Users/mel/Documents/Folder", 270, "/Users/.../Documents/Folder"},
      {"a home folder, narrower", "/Users/mel/Documents/Folder", 200, "/Users/.../Folder"},
      {"a network path", "\\\\server\\share\\Games\\Setup", 250, "\\\\server\\...\\Games\\Setup"},
      {"one component", "SetupProgramName", 100, "SetupPr..."},
      {"a path that fits", "/Users/mel", 101, "/Users/mel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.path;
    // The 30 bytes of the volume path need 300. With "..." for "Apps" they need 290, and with
    // "Games" gone too 230. At 200 the text itself is cut to 17 bytes and a second "..." follows,
    // hence the six dots. The home folder of exactly 270 is shortened as well: a path stays whole
    // when it is narrower than the room.
    EXPECT_TRUE(InstallerUI::FitPathLabel({c.width, 12}, nullptr, 12, path));
    EXPECT_EQ(path, c.result);
  }
  std::string tall = "/Users/mel";
  EXPECT_FALSE(InstallerUI::FitPathLabel({1000, 11}, nullptr, 12, tall));
}

TEST_F(PagesFitText, TextsChangeTenTimesASecondUnlessForced) {
  PageHooks hooks;
  hooks.fitText = InstallerUI::FitText;
  SetPageHooks(hooks);
  Widget* widget = Add(WidgetType::kProgressText, {0, 0});
  widget->maxPixelWidth = 100;
  ui.SetWidgetText(widget, "one", "", false);
  EXPECT_EQ(widget->label, "one");
  // One millisecond short of a tenth of a second, so "two" is dropped; the forced text after it
  // goes in regardless and is still cut to maxPixelWidth.
  clock.AdvanceMs(99);
  ui.SetWidgetText(widget, "two", "", false);
  EXPECT_EQ(widget->label, "one");
  ui.SetWidgetText(widget, "a text longer than ten", "", true);
  EXPECT_EQ(widget->label, "a text ...");
  clock.AdvanceMs(100);
  ui.SetWidgetText(widget, "four", "", false);
  EXPECT_EQ(widget->label, "four");
}

TEST_F(PagesFitText, ARightAlignedTextKeepsItsRightEdge) {
  auto made = Make(WidgetType::kStaticText, {100, 0});
  made->align = kAlignRight;
  made->label = "ab";
  made->bounds = {0, 100, 12, 120};
  Widget* widget = Add(std::move(made));
  widget->draw_rect = {};
  ui.SetWidgetText(widget, "abcd", "", true);
  // Four bytes are 40 wide, so the left edge moves from 100 to 80 and the right stays at 120. The
  // new bounds take in the old ones, so drawing them again covers both.
  EXPECT_EQ(widget->bounds, (RectI{0, 80, 12, 120}));
  EXPECT_EQ(widget->text_offset.x, 80);
  EXPECT_EQ(widget->draw_rect, (RectI{0, 80, 12, 120}));
  EXPECT_TRUE(widget->dirty);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
