// What the page runtime reaches in the layers built on it: the page parser, text fitting and the
// program launcher. Each hook is null until its layer installs it, and the runtime then answers as
// its comment says. Installed at start-up (and by tests) on the main thread; read there.
#pragma once
#include <string>

#include "Corvanta/Frontend/Resources/Geometry.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Frontend {

class Font;
class InstallerUI;

struct PageHooks {
  // Loads a page file into the runtime and makes it current (the bridge's LoadPage). Null: the
  // page bridge answers as its inner bridge does.
  Installer::InstallerStatus (*loadPage)(InstallerUI& ui, const char* pageFile) = nullptr;
  // Parses a page file into the runtime again (InstallerUI::ReloadPage). Null: the page is cleared
  // and made current again, empty.
  Installer::InstallerStatus (*parsePageFile)(InstallerUI& ui, const char* pageFile) = nullptr;
  // Starts the program of a page's launch_app_on_page_load with its arguments. Null: nothing is
  // started, and a line in the user interface's log says so.
  Installer::InstallerStatus (*launchApplication)(const std::string& program, const std::string& arguments) = nullptr;
  // Shortens the text, with the suffix, to fit the maximum {width, height}; false when it cannot
  // (the text is then unchanged). Null: the text is left as it is and fits.
  bool (*fitText)(Vector2I maximum, Font* font, float size, std::string& text, const char* suffix) = nullptr;
  // The same for a path, whose middle components give way first.
  bool (*fitPathLabel)(Vector2I maximum, Font* font, float size, std::string& path) = nullptr;
};

// Copies the hooks in; PageHooks{} puts every default back.
void SetPageHooks(const PageHooks& hooks);
const PageHooks& GetPageHooks();

}  // namespace Corvanta::Frontend
