// Page files as a whole: what a file leaves as the page, the non-widget elements, conditions,
// overlays, nesting, long names and hostile names.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include "Corvanta/Frontend/Pages/PageBridge.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "PageParser/PageParserFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

class PagesParser : public PageParserFixture {};

TEST_F(PagesParser, FilesBecomePages) {
  Write("back_320x200.png", "");
  struct Case {
    const char* name;
    const char* file;
    size_t widgets;
    int32_t level;
    const char* message;  // a part of the load's message
    bool backdrop;
    bool exists = true;  // false: the locator finds it nowhere and hands the name back
  } cases[] = {
      {"a backdrop only", R"(<page backdrop="back_320x200.png"/>)", 0, InstallerStatus::kSuccess, "", true},
      {"an unknown element", R"(<page><static_text label="a"/><blink/><static_text label="b"/></page>)", 2,
       InstallerStatus::kError, "Unrecognized attribute \"blink\". (AttributeParser::Parse)", false},
      {"an unknown attribute", R"(<page><static_text label="a" glow="1"/><static_text label="b"/></page>)", 1,
       InstallerStatus::kError, "Unrecognized attribute \"glow\".", false},
      {"show_eula2 at both tags", R"(<page><show_eula2 label="a"></show_eula2></page>)", 1, InstallerStatus::kSuccess,
       "", false},
      {"a syntax error after two widgets", R"(<page><static_text label="a"/><static_text label="b"/><oops</page>)", 2,
       InstallerStatus::kError, "Expat: ", false},
      {"a page that is no file", "", 0, InstallerStatus::kError, "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("p.xml", c.file);
    if (!*c.file) ::unlink(path.c_str());
    const InstallerStatus status = LoadPage(ui, "p.xml");
    EXPECT_EQ(status.level, c.level);
    EXPECT_NE(status.message.find(c.message), std::string::npos) << status.message;
    EXPECT_EQ(ui.Widgets().size(), c.widgets);
    EXPECT_EQ(ui.Backdrop() != nullptr, c.backdrop);
    if (c.backdrop) {
      EXPECT_EQ(ui.BackdropSize(), (Vector2I{320, 200}));
    }
    EXPECT_EQ(ui.CurrentPage(), c.exists ? path : "p.xml");  // also after a failed parse
  }
}

TEST_F(PagesParser, ABackdropGoesBackOnceWhenThePageIsParsedAgain) {
  Write("back_320x200.png", "");
  ASSERT_EQ(Load(R"(<page backdrop="back_320x200.png"/>)").level, InstallerStatus::kSuccess);
  auto* first = static_cast<FakeImage*>(ui.Backdrop());
  ASSERT_NE(first, nullptr);
  // The clear gives it back; the backdrop attribute then finds none to give back.
  ASSERT_EQ(LoadPage(ui, "p.xml").level, InstallerStatus::kSuccess);
  EXPECT_EQ(ui.Backdrop(), first);
  EXPECT_EQ(first->releases, 1);
  EXPECT_EQ(first->Held(), 1);
}

TEST_F(PagesParser, AFailingPreparationOrResolutionLeavesThePageAsItWas) {
  ASSERT_EQ(Load(R"(<static_text label="first"/>)").level, InstallerStatus::kSuccess);
  const std::string first = ui.CurrentPage();
  WritePage("next.xml", R"(<static_text label="a"/><static_text label="b"/>)");

  locator.statuses["next.xml"] = InstallerStatus::MakeWarning("cannot unpack");
  EXPECT_EQ(LoadPage(ui, "next.xml").level, InstallerStatus::kWarning);
  EXPECT_EQ(ui.Widgets().size(), 1u);
  EXPECT_EQ(ui.CurrentPage(), first);
  locator.statuses.clear();

  SetPageParserHooks({[](InstallerUI&, const char*) { return InstallerStatus::MakeError("not now"); }, nullptr});
  EXPECT_EQ(LoadPage(ui, "next.xml").message, "not now");
  EXPECT_EQ(ui.Widgets().size(), 1u);
  EXPECT_EQ(ui.CurrentPage(), first);

  // A WARNING of the preparation is the load's, and the page is parsed.
  SetPageParserHooks({[](InstallerUI&, const char*) { return InstallerStatus::MakeWarning("late"); },
                      [](InstallerUI&, const char*) { return InstallerStatus::MakeError("ignored"); }});
  EXPECT_EQ(LoadPage(ui, "next.xml").message, "late");
  EXPECT_EQ(ui.Widgets().size(), 2u);
}

TEST_F(PagesParser, ConditionsGateWidgetsButNotLaunchesAndPreloads) {
  Installer::TheConditions.SetCondition("PageTestOn", true);
  const InstallerStatus status = Load(R"(
    <if true_condition="PageTestOff">
      <then>
        <static_text label="skipped"/>
        <set_condition name="PageTestSkipped"/>
        <launch_app_on_page_load data="game" delay="3" quitdelay="1" quit="yes"/>
        <preload file="early.dat"/>
      </then>
      <else><static_text label="else"/></else>
    </if>
    <if true_condition="PageTestOn"><static_text label="on"/></if>)");
  Installer::TheConditions.SetCondition("PageTestOn", false);
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  ASSERT_EQ(ui.Widgets().size(), 2u);
  EXPECT_EQ(ui.Widgets()[0]->label, "else");
  EXPECT_EQ(ui.Widgets()[1]->label, "on");
  EXPECT_FALSE(Installer::TheConditions.IsSet("PageTestSkipped"));
  EXPECT_EQ(ui.DelayedLaunch(), "game");
  EXPECT_EQ(ui.LaunchDelay(), 3);
  EXPECT_EQ(ui.QuitDelay(), 3);
  EXPECT_TRUE(ui.QuitAfterLaunch());
  EXPECT_EQ(std::count(locator.asked.begin(), locator.asked.end(), "early.dat"), 1);
}

TEST_F(PagesParser, ConditionalBlocksStayBalanced) {
  Installer::Symbols.Set("PageTestKey", "PageTestOn");
  Installer::TheConditions.SetCondition("PageTestOn", true);
  struct Case {
    const char* name;
    const char* elements;
    const char* labels;  // of the widgets made, in order
    int32_t level;
  } cases[] = {
      {"a condition through the symbols", R"(<if true_condition="{PageTestKey}"><static_text label="a"/></if>)", "a",
       InstallerStatus::kSuccess},
      {"else of a true block", R"(<if true_condition="PageTestOn"><static_text label="a"/><else>
         <static_text label="b"/></else><static_text label="c"/></if><static_text label="d"/>)",
       "acd", InstallerStatus::kSuccess},
      {"nested false inside true", R"(<if true_condition="PageTestOn"><if false_condition="PageTestOn">
         <static_text label="a"/></if><static_text label="b"/></if>)",
       "b", InstallerStatus::kSuccess},
      {"an unknown condition attribute skips its block only",
       R"(<if glow="PageTestOn"><static_text label="a"/></if><static_text label="b"/>)", "b",
       InstallerStatus::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Load(c.elements).level, c.level);
    std::string labels;
    for (const auto& widget : ui.Widgets()) labels += widget->label;
    EXPECT_EQ(labels, c.labels);
  }
  Installer::TheConditions.SetCondition("PageTestOn", false);
  Installer::Symbols.Clear();
}

TEST_F(PagesParser, OverlaysMoveTheirWidgetsByTheirOwnPositionOnly) {
  WritePage("inner.xml", R"(<static_text label="c" position="1,2"/>)");
  WritePage("outer.xml", R"(<static_text label="b" position="5,5"/><overlay page="inner.xml" position="100,200"/>)");
  const InstallerStatus status = Load(R"(<static_text label="a"/><overlay page="outer.xml" position="10,20"/>
                                         <static_text label="d" position="3,3"/>)");
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  ASSERT_EQ(ui.Widgets().size(), 4u);
  const Vector2I expected[] = {{0, 0}, {15, 25}, {101, 202}, {3, 3}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ui.Widgets()[i]->label, std::string(1, char('a' + i)));
    EXPECT_EQ(ui.Widgets()[i]->position, expected[i]);
  }
}

TEST_F(PagesParser, PageAttributesAndNonWidgetElements) {
  Write("sub_40x30.png", "");
  Write("next.xml", "<page/>");
  const InstallerStatus status = Load(R"(
    <page color="ff0000" color_over="12345678" color_down="zz" title="Setup" cursor_win="x" redirect="next.xml"/>
    <static_text label="a"/>
    <mask image="sub_40x30.png" hitvalue="ff00ff" sysmenu_position="3,4" icon_region="1,2,3,4"
          titlebar_region="9,8,7"/>
    <set_one_time_condition name="PageTestOnce"/>
    <conditions_reset/>)");
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  Widget* widget = Only();
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->color, 0xFFFF0000u);
  EXPECT_EQ(widget->color_over, 0xFF345678u);
  EXPECT_EQ(widget->color_down, 0xFF000000u);  // not hexadecimal: 0, opaque black
  EXPECT_EQ(view.Title(), "Setup");
  EXPECT_EQ(ui.PendingPage(), Installer::PathToWindows(locator.root + "/next.xml"));
  ASSERT_NE(ui.GetHitMask(), nullptr);
  EXPECT_NE(ui.GetHitMask()->image, nullptr);
  EXPECT_EQ(ui.GetHitMask()->hitvalue, 0xFF00FFu);
  EXPECT_EQ(ui.GetHitMask()->sysmenu_position, (Vector2I{3, 4}));
  EXPECT_EQ(ui.GetHitMask()->icon_region, (std::array<int32_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(ui.GetHitMask()->titlebar_region, (std::array<int32_t, 4>{9, 8, 7, 0}));
  EXPECT_TRUE(Installer::TheConditions.IsSet("PageTestOnce"));
  Installer::TheConditions.SetOneTimeCondition("PageTestOnce", false);
}

TEST_F(PagesParser, LaunchOnPageLoad) {
  struct Case {
    const char* name;
    const char* element;
    int32_t level;
    const char* launch;  // scheduled; "" none
    bool quit;
  } cases[] = {
      {"quit yes", R"(<launch_app_on_page_load data="g" quit="yes"/>)", InstallerStatus::kSuccess, "g", true},
      {"quit YES", R"(<launch_app_on_page_load data="g" quit="YES"/>)", InstallerStatus::kSuccess, "g", true},
      {"quit 1", R"(<launch_app_on_page_load regpath="k\v" quit="1"/>)", InstallerStatus::kSuccess, "k\\v", true},
      {"quit 2", R"(<launch_app_on_page_load data="g" quit="2"/>)", InstallerStatus::kSuccess, "g", false},
      {"regpath with data", R"(<launch_app_on_page_load regpath="k\v" data="g"/>)", InstallerStatus::kError, "",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const InstallerStatus status = Load(c.element);
    EXPECT_EQ(status.level, c.level);
    EXPECT_EQ(ui.DelayedLaunch(), c.launch);
    EXPECT_EQ(ui.QuitAfterLaunch(), c.quit);
  }
  EXPECT_EQ(Load(R"(<launch_app_on_page_load regpath="k" data="g"/>)").message,
            "Both regpath and data attributes are present in launch_app_on_page_load element!");
}

TEST_F(PagesParser, InstallAndRedirectOnPageLoad) {
  WritePage("next.xml", R"(<static_text label="next"/>)");
  const InstallerStatus status = Load(R"(<static_text label="before"/>
      <install_on_page_load next_page="next.xml" data="Music,Video"/>
      <static_text label="after"/><page_redirect_on_page_load page="next.xml"/>)");
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  // The new page replaced what came before; the rest of the file joined it.
  ASSERT_EQ(ui.Widgets().size(), 2u);
  EXPECT_EQ(ui.Widgets()[0]->label, "next");
  EXPECT_EQ(ui.Widgets()[1]->label, "after");
  EXPECT_EQ(ui.CurrentPage(), locator.root + "/p.xml");
  EXPECT_EQ(Installs(), (std::vector<std::string>{"Music,Video"}));
  EXPECT_EQ(ui.PendingPage(), "next.xml");  // as written
  EXPECT_EQ(Sheets(), 0u);

  // A page that fails is shown, and the install starts anyway.
  Installs().clear();
  EXPECT_EQ(Load(R"(<install_on_page_load next_page="gone.xml" data="A"/>)").level, InstallerStatus::kWarning);
  EXPECT_EQ(Sheets(), 1u);
  EXPECT_EQ(Installs(), (std::vector<std::string>{"A"}));
}

TEST_F(PagesParser, TheBridgeAndReloadsParseThroughTheInstalledParser) {
  WritePage("next.xml", R"(<static_text label="a"/><static_text label="b"/>)");
  PageBridge pages(ui, bridge);
  EXPECT_EQ(pages.LoadPage("next.xml").level, InstallerStatus::kSuccess);
  EXPECT_EQ(ui.Widgets().size(), 2u);
  EXPECT_TRUE(bridge.Calls("LoadPage").empty());  // not the inner bridge's
  WritePage("next.xml", R"(<static_text label="c"/>)");
  ui.ReloadPage();
  ASSERT_EQ(ui.Widgets().size(), 1u);
  EXPECT_EQ(ui.Widgets()[0]->label, "c");
}

TEST_F(PagesParser, TheUsageReportHearsEveryParsedFile) {
  WritePage("inner.xml", "");
  ASSERT_EQ(Load(R"(<overlay page="inner.xml"/>)").level, InstallerStatus::kSuccess);
  ASSERT_EQ(LoadPage(ui, "p.xml").level, InstallerStatus::kSuccess);
  EXPECT_EQ(report.stages, (std::vector<std::string>{locator.root + "/p.xml", locator.root + "/p.xml"}));
}

TEST_F(PagesParser, LongPageNamesLoadNothing) {
  ASSERT_EQ(Load(R"(<static_text label="stays"/>)").level, InstallerStatus::kSuccess);
  const std::string name(1100, 'n');
  locator.asked.clear();
  const InstallerStatus status = LoadPage(ui, name.c_str());
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_NE(status.message.find("nnnnnnnn..."), std::string::npos) << status.message;
  EXPECT_TRUE(locator.asked.empty());
  EXPECT_EQ(ui.Widgets().size(), 1u);
  // The longest name that fits is resolved.
  (void)LoadPage(ui, std::string(kMaxPageNameBytes, 'n').c_str());
  EXPECT_EQ(locator.asked.size(), 1u);

  // A redirect whose full path would not fit: five folders of 200 bytes.
  std::string folder;
  for (int i = 0; i < 5; ++i) {
    folder += std::string(200, char('a' + i)) + "/";
    ASSERT_EQ(::mkdir((locator.root + "/" + folder).c_str(), 0700), 0);
  }
  Write(folder + "x.xml", "<page/>");
  const InstallerStatus redirect = Load("<page redirect=\"" + folder + "x.xml\"/>");
  EXPECT_EQ(redirect.level, InstallerStatus::kError);
  EXPECT_TRUE(ui.PendingPage().empty());
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
