// Widget elements: the text's place, bounds and alignment, fitting, hotkeys, the value forms of
// the attributes, slides, check boxes and radio buttons, the cancelled next page, and what a
// widget that is not added gives back.
#include <limits>
#include <string>

#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "PageParser/PageParserFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Each test here turns a string of XML elements into a page, loads it through the parser and
// checks the widgets the ui then holds, the returned status or the calls the fixture recorded.
// Most tests walk a table of cases with one load per case on the same ui; a load replaces the
// widgets of the one before, which is why a case can expect exactly one widget. Expected sizes
// follow from the fake measures: 10 pixels a character, 16 high, and pictures sized by their
// names. Symbols, conditions and scripted statuses must be set before the load that reads them.
class PagesWidgetElements : public PageParserFixture {
 protected:
  // The files stay empty because only their existence counts: the locator checks for them with
  // stat, and the fake loader takes the size from the name. The base constructor has already made
  // the data folder that Write needs.
  PagesWidgetElements() {
    for (const char* name : {"btn_100x20.png", "box_20x20.png", "pic.png", "show.png", "slide.png", "text.png"})
      Write(name, "");
  }
};

// "Hello" measures 50 x 16, so right alignment at 100 starts it at 100 - 50 = 50 and centring at
// 100 - 25 = 75, and position.x moves along. On the 100 x 20 button at 10,10 the 20 pixel "OK"
// starts at 10 + (100 - 20) / 2 = 50 and 10 + (20 - 16) / 2 = 12. A check box puts its text right
// of the picture, at 10 + 20 = 30.
TEST_F(PagesWidgetElements, TextPlaceBoundsAndAlignment) {
  struct Case {
    const char* name;
    const char* element;
    Vector2I text;     // the text's top-left
    // Bounds take in the depressed text too: "ab" at 3,4 pushed by 2,2 ends at 3 + 20 + 2 = 25 and
    // 4 + 16 + 2 = 22. A native_control_size of 10,20,100,30 is left, top, width and height, and
    // its far edges are one less than the sum: 10 + 100 - 1 = 109 and 20 + 30 - 1 = 49. An
    // xofn_text gets a width of 1 whatever its label measures.
    RectI bounds;      // top, left, bottom, right
    int32_t x;         // position.x
  } cases[] = {
      {"a text at 100,50", R"(<static_text label="Hello" position="100,50"/>)", {100, 50}, {50, 100, 66, 150}, 100},
      {"right-aligned", R"(<static_text label="Hello" position="100,50" align="right"/>)", {50, 50}, {50, 50, 66, 100},
       50},
      {"centred", R"(<static_text label="Hello" position="100,50" align="center"/>)", {75, 50}, {50, 75, 66, 125}, 75},
      {"centred on a picture", R"(<page_link label="OK" image="btn_100x20.png" position="10,10"/>)", {50, 12},
       {10, 10, 30, 110}, 10},
      {"a check box with a picture", R"(<check_box label="Music" image="box_20x20.png" position="10,10" data="O/M"/>)",
       {30, 12}, {10, 10, 30, 80}, 10},
      {"a check box without one", R"(<check_box label="Music" position="10,10" data="O/M"/>)", {10, 10},
       {10, 10, 26, 60}, 10},
      {"offset and depressed text", R"(<static_text label="ab" text_offset="3,4" text_depress="2,2"/>)", {3, 4},
       {0, 0, 22, 25}, 0},
      {"native_control_size", R"(<text_entry label="Hello" native_control_size="10,20,100,30"/>)", {0, 0},
       {20, 10, 49, 109}, 0},
      {"xofn_text", R"(<xofn_text label="1 of 3" position="5,5"/>)", {5, 5}, {5, 5, 21, 6}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstallerStatus status = Load(c.element);
    EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    Widget* w = Only();
    // Only() has already recorded the failure; going on to the next case avoids reading through
    // null.
    if (!w) continue;
    EXPECT_EQ(w->text_offset, c.text);
    EXPECT_EQ(w->bounds, c.bounds);
    EXPECT_EQ(w->position.x, c.x);
  }
}

// The first load has to come before RecordFits, as it shows what happens while no fitting hook is
// set.
TEST_F(PagesWidgetElements, LabelsWiderThanTheirRoomAreFitted) {
  ASSERT_EQ(Load(R"(<static_text label="abcdefghij" maxPixelWidth="60"/>)").level, InstallerStatus::kSuccess);
  EXPECT_EQ(Only()->label, "abcdefghij");  // without a fitter the label stays whole
  RecordFits();
  ASSERT_EQ(Load(R"(<static_text label="abcdefghij" maxPixelWidth="60"/>
                    <path_label label="a/b/c/d/e/f" maxPixelWidth="50"/><static_text label="fits" maxPixelWidth="40"/>)")
                .level,
            InstallerStatus::kSuccess);
  // Three labels but two calls: "fits" measures 4 x 10 = 40, exactly its room, and only a label
  // wider than its room goes to a hook. A path_label goes to the path hook, the other to the text
  // hook.
  ASSERT_EQ(Fits().size(), 2u);
  EXPECT_FALSE(Fits()[0].path);
  EXPECT_EQ(Fits()[0].maximum, (Vector2I{60, 16}));
  EXPECT_EQ(Fits()[0].text, "abcdefghij");
  EXPECT_TRUE(Fits()[1].path);
  EXPECT_EQ(Fits()[1].maximum, (Vector2I{50, 16}));
  ASSERT_EQ(ui.Widgets().size(), 3u);
  // The recording hook keeps 60 / 10 - 3 = 3 letters and adds the suffix the parser passes. The
  // path hook keeps 50 / 10 = 5 characters and adds nothing.
  EXPECT_EQ(ui.Widgets()[0]->label, "abc...");
  EXPECT_EQ(ui.Widgets()[0]->bounds.Width(), 60);  // laid out as fitted
  EXPECT_EQ(ui.Widgets()[1]->label, "a/b/c");
}

// A bar in the label marks the letter after it as the hotkey. The attribute must agree with that
// letter, or be a star to take it over, and letters are held as capitals whichever way they come
// in.
TEST_F(PagesWidgetElements, Hotkeys) {
  struct Case {
    const char* name;
    const char* element;
    // Unsigned, so that a byte such as 0xC3, the first of a two-byte UTF-8 letter, compares as 195
    // and not as a negative number. Those cases use ordinary strings since a raw string would not
    // read the \x escapes, and the letter after an escape must not be a hex digit or it would join
    // it.
    uint8_t hotkey;
    const char* error;  // null: none
  } cases[] = {
      {"a marked label without a hotkey", R"(<page_link label="|Install"/>)", 0,
       "Inconsistent hotkey for \"|Install\": labeled as 'I', XML hotkeyed as ''. "
       "(InstallerPageParser::CreateWidgetOfType)"},
      {"the star takes the marked letter", R"(<page_link label="|install" hotkey="*"/>)", 'I', nullptr},
      {"a hotkey that agrees", R"(<page_link label="In|stall" hotkey="s"/>)", 'S', nullptr},
      {"an unmarked label keeps its hotkey", R"(<page_link label="Install" hotkey="q"/>)", 'Q', nullptr},
      {"a marked byte of 128 or more", "<page_link label=\"|\xC3\xA9t\xC3\xA9\" hotkey=\"*\"/>", 0xC3, nullptr},
      {"a hotkey byte of 128 or more", "<page_link label=\"x\" hotkey=\"\xC3\xA9\"/>", 0xC3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstallerStatus status = Load(c.element);
    EXPECT_EQ(status.message, c.error ? c.error : "");
    ASSERT_NE(Only(), nullptr);  // added also after a hotkey error
    EXPECT_EQ(Only()->hotkey, c.hotkey);
  }
  // The second use of a key is reported with both labels, the earlier widget's first, yet both
  // widgets are added.
  const InstallerStatus twice = Load(R"(<page_link label="|Install" hotkey="*"/><page_link label="|Inst" hotkey="*"/>)");
  EXPECT_EQ(twice.message,
            "Hotkey 'I' used multiple times ('|Install' and '|Inst'). (InstallerPageParser::CreateWidgetOfType)");
  EXPECT_EQ(ui.Widgets().size(), 2u);
}

TEST_F(PagesWidgetElements, ValueForms) {
  // K and Page are what the {K} and {Page} cases below expand to. Position expands its text,
  // giving 5,7, while clip does not and is left an empty rectangle.
  Installer::PageVisuals.Set("K", "5");
  Installer::PageLocalization.Set("Page", "pic.png");
  constexpr int32_t kMax = int32_t(1) << 24;  // positions are held within +-2^24
  struct Case {
    const char* name;
    const char* attributes;
    // A plain function pointer, so the lambdas cannot capture. They can still use kMax because it
    // is a constant expression of which only the value is read.
    bool (*holds)(const Widget& w);
  } cases[] = {
      {"downloadAlpha 0.5", R"(downloadAlpha="0.5")", [](const Widget& w) { return w.downloadAlpha == 127; }},
      {"downloadAlpha 1e30", R"(downloadAlpha="1e30")", [](const Widget& w) { return w.downloadAlpha == 255; }},
      {"downloadAlpha -3", R"(downloadAlpha="-3")", [](const Widget& w) { return w.downloadAlpha == 0; }},
      {"downloadAlpha x", R"(downloadAlpha="x")", [](const Widget& w) { return w.downloadAlpha == 0; }},
      {"colour zz", R"(color="zz")", [](const Widget& w) { return w.color == 0xFF000000u; }},
      {"huge positions", R"(position="99999999999,-2147483648")",
       [](const Widget& w) { return w.position == Vector2I{kMax, -kMax} && w.bounds.left == kMax; }},
      {"a position through the visuals", R"(position="{K},7")",
       [](const Widget& w) { return w.position == Vector2I{5, 7}; }},
      {"a missing number stays", R"(text_depress="4")", [](const Widget& w) { return w.text_depress == Vector2I{4, 0}; }},
      {"redirectAfterInstall true", R"(redirectAfterInstall="true")",
       [](const Widget& w) { return !w.redirectAfterInstall; }},
      {"redirectAfterInstall 1", R"(redirectAfterInstall="1")", [](const Widget& w) { return w.redirectAfterInstall; }},
      {"clip in its order", R"(clip="1,2,3,4")", [](const Widget& w) { return w.clip == RectI{2, 1, 4, 3}; }},
      {"clip raw", R"(clip="{K},2,3,4")", [](const Widget& w) { return w.clip == RectI{}; }},
      {"viewport as written", R"(viewport="1,2,3,4")", [](const Widget& w) { return w.viewport == RectI{1, 2, 3, 4}; }},
      {"command in capitals", R"(command="CLOSE")", [](const Widget& w) { return w.command == kCommandClose; }},
      {"command togglesound", R"(command="ToggleSound")",
       [](const Widget& w) { return w.command == kCommandToggleSound; }},
      {"loop after image", R"(image="pic.png" loop="TRUE")",
       [](const Widget& w) { return w.loop && static_cast<FakeImage*>(w.image)->loop; }},
      {"loop before image", R"(loop="true" image="box_20x20.png")",
       [](const Widget& w) { return w.loop && !static_cast<FakeImage*>(w.image)->loop; }},
      {"fade", R"(fade="1.5,2,0.25,1")",
       [](const Widget& w) { return w.fade_start == 1.5f && w.fade_duration == 2.0f && w.fade_from == 0.25f; }},
      {"escape non-zero", R"(escape="2")", [](const Widget& w) { return w.escape; }},
      {"flags true in any case", R"(random="True" drop_shadow="no" password_field="TRUE")",
       [](const Widget& w) { return w.random && !w.drop_shadow && w.password_field; }},
      {"a found next page", R"(next_page="{Page}")", [](const Widget& w) { return w.next_page == "pic.png"; }},
      {"an optional file", R"(file_optional="pic.png")",
       [](const Widget& w) { return w.file.size() > 7 && w.file[0] == '/'; }},
      {"a bound symbol", R"(bound_symbol="PageTestName=Value")",
       [](const Widget& w) {
         // The attribute is split at the equals sign: the widget keeps the name, and the value
         // goes into the installer's localization, where the braces find it.
         return w.bound_symbol == "PageTestName" &&
                Installer::InstallerLocalization.Expand("{PageTestName}") == "Value";
       }},
      {"integers as atoi reads them", R"(volume=" 42abc" duration="x" size="-7")",
       [](const Widget& w) { return w.volume == 42 && w.duration == 0 && w.size == -7; }},
  };
  // Attributes take effect in the order written, so a loop flag given before the image reaches the
  // widget but not the picture. The two loop cases name different pictures because the cache
  // shares one instance per name, and a picture set looping by one case could mislead the other.
  // Fractions are scaled and cut, as in 0.5 x 255 = 127.5 giving 127, and held within 0 to 255.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstallerStatus status = Load(std::string("<system_button ") + c.attributes + "/>");
    EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    Widget* w = Only();
    if (w) {
      EXPECT_TRUE(c.holds(*w));
    }
  }
  ASSERT_EQ(Load(R"(<slideshow image="show.png" loop_slideshow="false"/>)").level, InstallerStatus::kSuccess);
  EXPECT_FALSE(Only()->loop);
  EXPECT_TRUE(Only()->loop_slideshow);
}

TEST_F(PagesWidgetElements, RefusedValuesAddNoWidget) {
  struct Case {
    const char* name;
    const char* element;
    const char* message;
  } cases[] = {
      {"Center", R"(<static_text align="Center"/>)",
       "Unrecognized alignment type \"Center\". <ContactTechSupport> (GetAlignmentFromString)"},
      {"an unknown command", R"(<system_button command="open"/>)", "Unknown value for system_button command attribute."},
      {"a slide outside a slideshow", R"(<slide image="slide.png"/>)", "Slide tags must exist in a slideshow tag."},
      {"a slide without a picture", R"(<slideshow image="show.png"><slide/></slideshow>)",
       "Slide tags must have an image attribute."},
      {"a slideshow without a picture", R"(<slideshow><slide image="slide.png"/></slideshow>)",
       "Slide tags must exist in a slideshow tag."},
      {"a check box without a group", R"(<check_box label="c" data="/Music"/>)", "Check box \"c\" has no group"},
      {"a check box without an option", R"(<check_box label="c" data="Options"/>)", "Check box \"c\" has no option"},
      {"a radio button without a group", R"(<radio_button label="r"/>)", "Radio button \"r\" has no group"},
      {"a radio button without an option", R"(<radio_button label="r" data="G/"/>)", "Radio button \"r\" has no option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstallerStatus status = Load(c.element);
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.message, c.message);
    EXPECT_TRUE(ui.SlideWidgets().empty());
    // A slideshow with a picture stays on the page when its slide is refused, so it is the one
    // type allowed here; the other cases leave no widget and the loop does nothing.
    for (const auto& widget : ui.Widgets()) EXPECT_EQ(widget->type, WidgetType::kSlideshow);
  }
  // The slideshow without a picture reports itself before its slide does.
  WritePage("p.xml", R"(<slideshow/>)");
  // With no slide after it the slideshow's own message is the one returned. In the table the slide
  // that follows finds no slideshow to join, and its message is what the load ends with.
  EXPECT_EQ(LoadPage(ui, "p.xml").message, "Slideshow tag must have an image attribute.");
}

TEST_F(PagesWidgetElements, SlidesCheckBoxesAndRadioButtons) {
  // A check box starts selected when the condition named after the slash in its data already
  // holds, so this must be set before the load.
  Installer::TheConditions.SetCondition("PageTestMusic", true);
  // A group that already has a selection keeps it. G has none, so its first button, "a", becomes
  // the selection and "b" does not replace it.
  ui.SetRadioSelection("Held", "kept");
  const InstallerStatus status = Load(R"(
      <slideshow image="show.png" image_text="text.png"><slide image="slide.png"/><slide image="pic.png"/></slideshow>
      <check_box label="m" data="Options/PageTestMusic"/><check_box label="v" data="Options/PageTestVideo"/>
      <radio_button label="a" data="G/a/1"/><radio_button label="b" data="G/b/1"/>
      <radio_button label="c" data="Held/c/1"/>)");
  // The conditions are global, so this is put back before the first assertion that could leave the
  // test early.
  Installer::TheConditions.SetCondition("PageTestMusic", false);
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  // One slideshow, two check boxes and three radio buttons; the two slides are kept in the ui's
  // separate slide list.
  ASSERT_EQ(ui.Widgets().size(), 6u);
  const Widget& show = *ui.Widgets()[0];
  // The slideshow's own picture is the first slide, followed by the two nested ones, and the texts
  // are looked up by picture.
  ASSERT_EQ(show.slides.size(), 3u);
  EXPECT_EQ(show.slides[0], show.image);
  EXPECT_EQ(show.current_slide, 0);
  EXPECT_EQ(show.current_image, show.image);
  EXPECT_EQ(show.slide_texts.at(show.image), show.image_text);
  EXPECT_EQ(ui.SlideWidgets().size(), 2u);
  EXPECT_EQ(ui.GetSlideshowWidget(), &show);
  EXPECT_TRUE(ui.Widgets()[1]->selected);
  EXPECT_FALSE(ui.Widgets()[2]->selected);
  EXPECT_EQ(ui.GetRadioSelection("G"), "a");
  EXPECT_EQ(ui.GetRadioSelection("Held"), "kept");
}

TEST_F(PagesWidgetElements, ACancelledNextPageStopsTheInstallOrGoesHome) {
  WritePage("InstallerPage.xml", R"(<static_text label="home"/>)");
  // Resolving the link's next page is what returns the cancel, in the middle of parsing the page
  // that holds the link.
  locator.statuses["next.xml"] = InstallerStatus(InstallerStatus::kCancel, "", InstallerStatus::NoAction);
  const char* page = R"(<static_text label="a"/><page_link label="go" next_page="next.xml"/><static_text label="b"/>)";

  EXPECT_EQ(Load(page).level, InstallerStatus::kCancel);
  // With the engine idle the home page replaces what was parsed so far, so "a" is gone. Parsing
  // then goes on with the rest of the first page, which adds "b" behind "home". The link itself is
  // not added in either half.
  ASSERT_EQ(ui.Widgets().size(), 2u);
  EXPECT_EQ(ui.Widgets()[0]->label, "home");
  EXPECT_EQ(ui.Widgets()[1]->label, "b");
  EXPECT_FALSE(Installer::GetInstallerEngine().IsStopRequested());

  // A busy engine is asked to stop instead, and the page stays as it was, with "a" still first.
  // The idle half has to run before this, since it expects that no stop was requested.
  Installer::GetInstallerEngine().SetBusy(true);
  EXPECT_EQ(Load(page).level, InstallerStatus::kCancel);
  EXPECT_TRUE(Installer::GetInstallerEngine().IsStopRequested());
  ASSERT_EQ(ui.Widgets().size(), 2u);
  EXPECT_EQ(ui.Widgets()[0]->label, "a");
}

TEST_F(PagesWidgetElements, AWidgetThatIsNotAddedGivesItsPicturesBack) {
  const InstallerStatus status = Load(R"(<static_text image="pic.png" image_over="pic.png" glow="1"/>
      <slideshow image_over="show.png"/><static_text image="pic.png"/><static_text image_over="show.png"/>)");
  EXPECT_EQ(status.level, InstallerStatus::kError);
  ASSERT_EQ(ui.Widgets().size(), 2u);
  // One instance of each picture: what the failed widgets held came back to the cache.
  EXPECT_EQ(Loaded().size(), 3u);
  // One hold is the live widget's own; anything kept by the refused text would make it more.
  EXPECT_EQ(static_cast<FakeImage*>(ui.Widgets()[0]->image)->Held(), 1);
  EXPECT_EQ(static_cast<FakeImage*>(ui.Widgets()[1]->image_over)->Held(), 1);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
