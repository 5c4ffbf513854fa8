// The page parser: a page file (XML) becomes the widgets and the page properties of the page
// runtime. LoadPage shows a page by name; ParsePageFile replaces the runtime's page by one file.
//
// A page file is outside input: unknown elements and attributes are errors that do not stop the
// rest of the file, a syntax error keeps the widgets before it, and the names a page gives for its
// pictures, fonts, sounds and pages are refused when they would leave the product's data (".."
// components, absolute names) or are found nowhere in it. Loads and overlays nest at most
// kMaxPageNesting deep. Main thread only.
#pragma once
#include <cstddef>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Frontend {

class InstallerUI;

// How many loads and overlays may run inside the outermost page's parse.
constexpr int kMaxPageNesting = 8;
// The longest page name LoadPage takes, and the longest pending page a redirect sets.
constexpr size_t kMaxPageNameBytes = 1023;

// Shows a page: resolves the name (extracting it), lets the preparation hook refuse it, parses it
// into the runtime and runs the after-load hook. A resolution of WARNING or worse, or a
// preparation of ERROR or worse, leaves the page as it was. Serialised by a process-wide
// recursive mutex, so a load from inside a load on the same thread goes on.
Installer::InstallerStatus LoadPage(InstallerUI& ui, const char* pageName);

// Reports the page stage, clears the runtime's page, parses the file (at that full path) into it
// and makes it the current page, whatever the parse returned.
Installer::InstallerStatus ParsePageFile(InstallerUI& ui, const char* path);

// What LoadPage reaches in the layers above: the page preparation. Null hooks answer OK and do
// nothing.
struct PageParserHooks {
  // Before the parse; ERROR or worse keeps the current page.
  Installer::InstallerStatus (*preparePage)(InstallerUI& ui, const char* pageName) = nullptr;
  // After the parse, whatever it returned; its answer does not change the load's.
  Installer::InstallerStatus (*afterPageLoaded)(InstallerUI& ui, const char* pageName) = nullptr;
};
// Copies the hooks in; PageParserHooks{} puts the defaults back. Main thread.
void SetPageParserHooks(const PageParserHooks& hooks);

// Makes the runtime's page hooks (PageHooks.h) load and reload pages through this parser; the
// other hooks stay as they are.
void InstallPageParser();

}  // namespace Corvanta::Frontend
