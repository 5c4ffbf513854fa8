// Loads inside a parse (install_on_page_load, a sheet's modal loop) and pages that pull
// themselves in: the parser forgets a slideshow whose page went, and nesting stops at its limit.
#include <string>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "PageParser/PageParserFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

constexpr const char* kNoSlideshow = "Slide tags must exist in a slideshow tag.";

class PagesNestedLoads : public PageParserFixture {
 protected:
  PagesNestedLoads() {
    Write("show.png", "");
    Write("slide.png", "");
    WritePage("other.xml", R"(<static_text label="other"/>)");
  }
};

TEST_F(PagesNestedLoads, AnInstallOnPageLoadInsideASlideshowEndsIt) {
  const InstallerStatus status = Load(R"(<slideshow image="show.png">
      <install_on_page_load next_page="other.xml"/><slide image="slide.png"/></slideshow>)");
  EXPECT_EQ(status.message, kNoSlideshow);
  ASSERT_EQ(ui.Widgets().size(), 1u);
  EXPECT_EQ(ui.Widgets()[0]->label, "other");
  EXPECT_TRUE(ui.SlideWidgets().empty());
}

// A sheet whose modal loop loads another page before it answers.
class LoadingPresenter final : public Installer::SheetPresenter {
 public:
  explicit LoadingPresenter(InstallerUI& ui) : ui_(ui) {}
  int32_t ShowErrorSheet(const std::vector<InstallerStatus>&, const char*, const char*, const char*) override {
    ++shown;
    (void)LoadPage(ui_, "other.xml");
    return kFirstButton;
  }
  int shown = 0;

 private:
  InstallerUI& ui_;
};

TEST_F(PagesNestedLoads, ASheetThatLoadsAPageDuringTheParseEndsTheSlideshow) {
  LoadingPresenter presenter(ui);
  Installer::SetBridge(nullptr);  // the default bridge hands the sheet to the presenter
  Installer::SetSheetPresenter(&presenter);
  const InstallerStatus status = Load(R"(<slideshow image="show.png">
      <install_on_page_load next_page="gone.xml"/><slide image="slide.png"/></slideshow>)");
  Installer::SetSheetPresenter(nullptr);
  Installer::SetBridge(&bridge);
  EXPECT_EQ(presenter.shown, 1);
  EXPECT_EQ(status.message, kNoSlideshow);
  ASSERT_EQ(ui.Widgets().size(), 1u);
  EXPECT_EQ(ui.Widgets()[0]->label, "other");
}

// The name a page link hands over is its widget's text, which goes with the page it replaces.
std::string loadedName;
InstallerStatus RecordLoadedName(InstallerUI&, const char* pageName) {
  loadedName = pageName;
  return InstallerStatus::OK;
}

TEST_F(PagesNestedLoads, APageNamedByAWidgetOfThePageItReplacesKeepsItsName) {
  ASSERT_EQ(Load(R"(<static_text label="other.xml"/>)").level, InstallerStatus::kSuccess);
  PageParserHooks hooks;
  hooks.afterPageLoaded = RecordLoadedName;
  SetPageParserHooks(hooks);
  const InstallerStatus status = LoadPage(ui, ui.Widgets()[0]->label.c_str());
  SetPageParserHooks({});
  EXPECT_EQ(status.level, InstallerStatus::kSuccess);
  EXPECT_EQ(loadedName, "other.xml");  // under ASan: read after the widget went, before the copy
  ASSERT_EQ(ui.Widgets().size(), 1u);
  EXPECT_EQ(ui.Widgets()[0]->label, "other");
}

TEST_F(PagesNestedLoads, AnOverlayOfItsOwnPageStopsAtTheLimit) {
  const InstallerStatus status = Load(R"(<static_text label="x"/><overlay page="p.xml"/>)");
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_NE(status.message.find("nest more than 8 deep"), std::string::npos) << status.message;
  EXPECT_EQ(ui.Widgets().size(), size_t(kMaxPageNesting + 1));  // the page and 8 overlays
}

TEST_F(PagesNestedLoads, AnInstallOnPageLoadOfItsOwnPageStopsAtTheLimit) {
  const InstallerStatus status = Load(R"(<static_text label="x"/><install_on_page_load next_page="p.xml"/>)");
  EXPECT_EQ(status.level, InstallerStatus::kError);
  EXPECT_NE(status.message.find("nest more than 8 deep"), std::string::npos) << status.message;
  // Every level still starts its install (the engine takes only the first) and shows its failure.
  EXPECT_EQ(Installs().size(), size_t(kMaxPageNesting + 1));
  EXPECT_EQ(Sheets(), size_t(kMaxPageNesting + 1));
  ASSERT_EQ(ui.Widgets().size(), 1u);
  // The limit counts running parses only: the next load works.
  WritePage("p.xml", R"(<static_text label="y"/>)");
  EXPECT_EQ(LoadPage(ui, "p.xml").level, InstallerStatus::kSuccess);
}

TEST_F(PagesNestedLoads, ASlideshowLeftOpenDoesNotCarryIntoTheNextFile) {
  ASSERT_EQ(Load(R"(<slideshow image="show.png"/>)").level, InstallerStatus::kSuccess);
  EXPECT_EQ(Load(R"(<slide image="slide.png"/>)").message, kNoSlideshow);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
