/*
 * Supplies the texts of the menus. LocalizedMenuTitles pairs each item name in the key table with
 * the expanded text of its key, in table order. ApplicationMenuTitles takes its titles from a
 * fixed English list instead and puts the bundle name into those that have a place for it.
 */
#include "Corvanta/Frontend/Window/Menus.h"

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Frontend::Window {
namespace {

struct MenuKey {
  const char* item;
  const char* key;
};

constexpr MenuKey kMenuKeys[] = {
    {"Cut", "{Mac_MenuCut}"},
    {"Copy", "{Mac_MenuCopy}"},
    {"Close", "{Mac_MenuClose}"},
    {"Edit", "{Mac_MenuEdit}"},
    {"Hide", "{Mac_MenuHideInstaller}"},
    {"HideOthers", "{Mac_MenuHideOthers}"},
    {"Minimize", "{Mac_MenuMinimize}"},
    {"Paste", "{Mac_MenuPaste}"},
    {"Quit", "{Mac_MenuQuitInstaller}"},
    {"Redo", "{Mac_MenuRedo}"},
    {"SelectAll", "{Mac_MenuSelectAll}"},
    {"Services", "{Mac_MenuServices}"},
    {"ShowAll", "{Mac_MenuShowAll}"},
    {"About", "{Mac_MenuAboutInstaller}"},
    {"BringAllToFront", "{Mac_MenuBringAllToFront}"},
    {"Undo", "{Mac_MenuUndo}"},
    {"Delete", "{Mac_MenuDelete}"},
    {"Preferences", "{Mac_MenuPreferences}"},
    {"Window", "{Mac_MenuWindow}"},
};

// A '*' marks where the bundle name goes; the order here is the order of the returned titles.
constexpr const char* kApplicationMenu[] = {"About *", "Hide *", "Hide Others", "Show All", "Quit *"};

}  // namespace

std::vector<MenuTitle> LocalizedMenuTitles() {
  std::vector<MenuTitle> titles;
  // The keys' texts as they stand: with no arguments to print, a '%' in a translation is text.
  for (const MenuKey& menu : kMenuKeys) titles.push_back({menu.item, Installer::InstallerLocalization.Expand(menu.key)});
  return titles;
}

// With the bundle name "Setup", "Hide *" is split at the '*' and becomes "Hide Setup", while "Show
// All" has no '*' and comes back unchanged.
std::string ApplicationMenuTitle(const std::string& title, const std::string& bundleName) {
  if (title.find('*') == std::string::npos) return title;
  return Installer::StringGetField(title.c_str(), '*', 0) + bundleName +
         Installer::StringGetField(title.c_str(), '*', 1);
}

std::vector<std::string> ApplicationMenuTitles(const std::string& bundleName) {
  std::vector<std::string> titles;
  for (const char* title : kApplicationMenu) titles.push_back(ApplicationMenuTitle(title, bundleName));
  return titles;
}

}  // namespace Corvanta::Frontend::Window
