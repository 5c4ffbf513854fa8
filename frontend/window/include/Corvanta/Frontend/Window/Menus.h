// The installer's menus. Such windows carry no menu bar here: the titles are made and kept, and
// the items that act are reached by keys (the application delegate). Undo, Redo, Hide, Hide
// Others, Show All, Services, Bring All to Front, Preferences and About have no key.
#pragma once
#include <string>
#include <vector>

namespace Corvanta::Frontend::Window {

struct MenuTitle {
  const char* item;  // the menu or item
  std::string title;
};

// The localised titles, each its key expanded through InstallerLocalization, in this order: cut, copy, close,
// edit, hide, hide others, minimise, paste, quit, redo, select all, services, show all, about,
// bring all to front, undo, delete, preferences, window.
std::vector<MenuTitle> LocalizedMenuTitles();

// An application-menu item's title with the bundle name at its first '*': the text before it, the
// name, and the text up to a second '*' (anything after that is dropped). A title without '*' is
// kept.
std::string ApplicationMenuTitle(const std::string& title, const std::string& bundleName);

// The application menu's items ("About *", "Hide *", "Hide Others", "Show All", "Quit *") with the
// bundle name put in.
std::vector<std::string> ApplicationMenuTitles(const std::string& bundleName);

}  // namespace Corvanta::Frontend::Window
