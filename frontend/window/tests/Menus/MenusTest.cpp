/*
 * Checks how the application's name is put into a menu title in place of a star, and which titles
 * a WindowBridge collects from the global localization table when localizeMenus is called.
 */
#include "Corvanta/Frontend/Window/Menus.h"

#include <gtest/gtest.h>

#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Platform/Window/FakeBackend.h"

namespace Corvanta::Frontend::Window {
namespace {

// The text before the first star, the name and the text up to a second star are joined, and the
// rest is lost: "A*B*C" gives "A" + "Gravok" + "B". A title without a star is unchanged.
TEST(WindowMenus, TheBundleNameTakesTheFirstStarAndASecondEndsTheTitle) {
  struct Case {
    const char* title;
    const char* titled;
  } cases[] = {
      {"Quit *", "Quit Gravok"},
      {"* beenden", "Gravok beenden"},
      {"About * Installer", "About Gravok Installer"},
      {"Hide *, then *", "Hide Gravok, then "},
      {"A*B*C", "AGravokB"},
      {"**", "Gravok"},
      {"Show All", "Show All"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(ApplicationMenuTitle(c.title, "Gravok"), c.titled);
  }
}

TEST(WindowMenus, LocalizeMenusKeepsEveryTitleInItsOrder) {
  Installer::InstallerLocalization.Set("Mac_MenuCut", "Ausschneiden");
  Installer::InstallerLocalization.Set("Mac_MenuQuitInstaller", "Installationsprogramm beenden");
  Installer::InstallerLocalization.Set("Mac_MenuWindow", "Fenster 100%");
  Platform::Window::FakeBackend backend;
  RunLoop loop(backend);
  WindowBridge bridge(loop, {});
  EXPECT_TRUE(bridge.MenuTitles().empty());
  bridge.localizeMenus();
  // Cleared before the titles are read, so they must be the bridge's own copies. It also comes
  // before the ASSERT below, which could leave the test early.
  Installer::InstallerLocalization.Clear();

  const std::vector<MenuTitle>& titles = bridge.MenuTitles();
  ASSERT_EQ(titles.size(), 19u);
  std::vector<std::string> items;
  for (const MenuTitle& title : titles) items.push_back(title.item);
  EXPECT_EQ(items, (std::vector<std::string>{"Cut", "Copy", "Close", "Edit", "Hide", "HideOthers", "Minimize",
                                             "Paste", "Quit", "Redo", "SelectAll", "Services", "ShowAll", "About",
                                             "BringAllToFront", "Undo", "Delete", "Preferences", "Window"}));
  // Positions 0, 8 and 18 are Cut, Quit and Window in the list above.
  EXPECT_EQ(titles[0].title, "Ausschneiden");
  EXPECT_EQ(titles[8].title, "Installationsprogramm beenden");
  EXPECT_EQ(titles[18].title, "Fenster 100%");
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
