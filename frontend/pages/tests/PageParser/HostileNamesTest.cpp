// Names in page files are outside input: none that leaves the installer's data, or is found
// nowhere in it, is read.
#include <unistd.h>

#include <algorithm>
#include <string>

#include "PageParser/PageParserFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

class PagesHostileNames : public PageParserFixture {
 protected:
  PagesHostileNames() {
    // Beside the data folder, where "../" leads.
    for (const char* name : {"x.png", "p.xml", "x.ttf", "x.wav"}) {
      FILE* file = std::fopen((temp.Path() + "/" + name).c_str(), "wb");
      if (file) std::fclose(file);
    }
    ::mkdir(Outside().c_str(), 0700);
    FILE* page = std::fopen((Outside() + "/ghost.xml").c_str(), "wb");
    if (page) {
      std::fputs(R"(<page><static_text label="ghost"/></page>)", page);
      std::fclose(page);
    }
    char here[4096];
    if (::getcwd(here, sizeof here)) workingFolder_ = here;
    // The installer runs in "/"; this folder stands in for it.
    EXPECT_EQ(::chdir(Outside().c_str()), 0);
  }
  ~PagesHostileNames() override { (void)::chdir(workingFolder_.c_str()); }
  std::string Outside() const { return temp.Path() + "/root"; }

 private:
  std::string workingFolder_ = "/";
};

TEST_F(PagesHostileNames, NamesOutsideTheDataAreRefused) {
  const std::string absolute = temp.Path() + "/x.png";
  struct Case {
    const char* name;
    std::string element;
    std::string value;  // the name the WARNING gives
  } cases[] = {
      {"a picture up a folder", R"(<static_text image="../x.png"/>)", "../x.png"},
      {"a picture by its absolute name", "<static_text image_over=\"" + absolute + "\"/>", absolute},
      {"a backslash path up", R"(<static_text image="Images\..\..\x.png"/>)", "Images\\..\\..\\x.png"},
      {"a page link up a folder", R"(<page_link data="../p.xml"/>)", "../p.xml"},
      {"a next page up a folder", R"(<page_link next_page="../p.xml"/>)", "../p.xml"},
      {"a font", R"(<static_text font="../x.ttf"/>)", "../x.ttf"},
      {"a sound file", R"(<sound_play file="../x.wav"/>)", "../x.wav"},
      {"an optional file", R"(<sound_play file_optional="../x.wav"/>)", "../x.wav"},
      {"a cursor", R"(<static_text cursor_mac="../x.png"/>)", "../x.png"},
      {"a backdrop", R"(<page backdrop="../x.png"/>)", "../x.png"},
      {"a page font", R"(<page font="../x.ttf"/>)", "../x.ttf"},
      {"a redirect", R"(<page redirect="../p.xml"/>)", "../p.xml"},
      {"a mask", R"(<mask image="../x.png"/>)", "../x.png"},
      {"a preload", R"(<preload file="../x.png"/>)", "../x.png"},
      {"an overlay", R"(<overlay page="../p.xml"/>)", "../p.xml"},
      {"a page redirect on load", R"(<page_redirect_on_page_load page="../p.xml"/>)", "../p.xml"},
      {"a drive letter", R"(<overlay page="C:\p.xml"/>)", "C:\\p.xml"},
      {"a page found nowhere", R"(<overlay page="ghost.xml"/>)", "ghost.xml"},
      {"a redirect found nowhere", R"(<page redirect="ghost.xml"/>)", "ghost.xml"},
      {"a page link found nowhere", R"(<page_link data="ghost.xml"/>)", "ghost.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded().clear();
    const InstallerStatus status = Load(c.element);
    EXPECT_EQ(status.level, InstallerStatus::kWarning);
    EXPECT_NE(status.message.find("\"" + c.value + "\""), std::string::npos) << status.message;
    EXPECT_TRUE(Loaded().empty());
    EXPECT_TRUE(ui.PendingPage().empty());
    EXPECT_EQ(ui.Backdrop(), nullptr);
    EXPECT_EQ(ui.PageCursor(), nullptr);
    for (const auto& widget : ui.Widgets()) {
      EXPECT_EQ(widget->image, nullptr);
      EXPECT_EQ(widget->image_over, nullptr);
      EXPECT_EQ(widget->font, nullptr);
      EXPECT_EQ(widget->cursor_mac, nullptr);
      EXPECT_TRUE(widget->data.empty());
      EXPECT_TRUE(widget->next_page.empty());
      EXPECT_TRUE(widget->file.empty());
      EXPECT_NE(widget->label, "ghost");
    }
    if (ui.GetHitMask()) {
      EXPECT_EQ(ui.GetHitMask()->image, nullptr);
    }
  }
}

TEST_F(PagesHostileNames, AnInstallOnPageLoadOfAPageOutsideLoadsNothing) {
  const InstallerStatus status = Load(R"(<static_text label="a"/><install_on_page_load next_page="../p.xml"/>)");
  EXPECT_EQ(status.level, InstallerStatus::kWarning);
  EXPECT_EQ(ui.Widgets().size(), 1u);  // this page stands
  EXPECT_EQ(Sheets(), 1u);
  EXPECT_EQ(Installs().size(), 1u);
}

TEST_F(PagesHostileNames, APictureFoundNowhereIsMissingWithoutAWarning) {
  FILE* file = std::fopen((Outside() + "/here.png").c_str(), "wb");
  if (file) std::fclose(file);
  const InstallerStatus status = Load(R"(<static_text image="here.png" label="a"/>)");
  EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
  EXPECT_TRUE(Loaded().empty());
  ASSERT_NE(Only(), nullptr);
  EXPECT_EQ(Only()->image, nullptr);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
