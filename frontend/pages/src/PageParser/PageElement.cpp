// The page element: the page's backdrop, default font and colours, title, redirect and cursor.
#include <string>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageParser.h"
#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "PageParser/InstallerPageParser.h"
#include "PageParser/PageNames.h"
#include "PageParser/ValueForms.h"

namespace Corvanta::Frontend {

using Installer::InstallerStatus;
using Installer::PageLocalization;

// The parser object is its own record here: handlers are members, so values land in ui_ or in the
// page defaults (pageFont_, pageColor_ and the two others). Inside a false branch nothing is
// touched.
InstallerStatus InstallerPageParser::PageElement(const char** attributes) {
  if (IsGated()) return InstallerStatus::OK;
  using P = InstallerPageParser;
  static const Installer::AttributeParser<P> parser{
      {"backdrop", &P::Backdrop},   {"font", &P::PageFont},          {"title", &P::Title},
      {"color", &P::Color},         {"color_over", &P::ColorOver},   {"color_down", &P::ColorDown},
      {"redirect", &P::Redirect},   {"cursor_mac", &P::CursorMac},   {"cursor_win", &P::CursorWin},
  };
  return parser.Parse(*this, attributes);
}

InstallerStatus InstallerPageParser::Backdrop(const char* value) {
  // The old backdrop goes before the new name is resolved, so a page whose file is missing ends
  // with no backdrop and not with the previous one.
  ui_.ReleaseBackdrop();
  const Internal::PageDataFile file = Internal::ResolvePageDataFile(PageLocalization.Expand(value), true);
  ui_.SetBackdrop(file.path.empty() ? nullptr : LoadImage(file.path.c_str()));
  return file.status;
}

InstallerStatus InstallerPageParser::PageFont(const char* value) {
  const Internal::PageDataFile file = Internal::ResolvePageDataFile(PageLocalization.Expand(value), true);
  // A font that is not found resets the page font to null; it does not keep an earlier one.
  pageFont_ = file.path.empty() ? nullptr : ResourceCache::FindOrLoadFont(file.path.c_str());
  return file.status;
}

InstallerStatus InstallerPageParser::Title(const char* value) {
  // Without a view the title is dropped, and that is no error.
  if (View* view = ui_.GetView()) view->SetWindowTitle(PageLocalization.Expand(value).c_str());
  return InstallerStatus::OK;
}

InstallerStatus InstallerPageParser::Color(const char* value) {
  // Symbols are expanded first, then the text is read as hexadecimal: "FF8000" gives 0xFFFF8000,
  // and text without digits gives 0xFF000000.
  pageColor_ = Internal::ReadColour(PageLocalization.Expand(value).c_str());
  return InstallerStatus::OK;
}

InstallerStatus InstallerPageParser::ColorOver(const char* value) {
  pageColorOver_ = Internal::ReadColour(PageLocalization.Expand(value).c_str());
  return InstallerStatus::OK;
}

InstallerStatus InstallerPageParser::ColorDown(const char* value) {
  pageColorDown_ = Internal::ReadColour(PageLocalization.Expand(value).c_str());
  return InstallerStatus::OK;
}

// The name is taken as written, without PageLocalization. A page that is refused or not found sets
// no pending page, and its status goes back to the caller.
InstallerStatus InstallerPageParser::Redirect(const char* value) {
  const Internal::PageDataFile file = Internal::ResolvePageFile(value);
  if (file.path.empty()) return file.status;
  // The runtime loads the pending page by this name; cut, it would name another page.
  std::string pending = Installer::PathToWindows(file.path);
  // Measured after the conversion, as this is the form that is stored; a name of exactly
  // kMaxPageNameBytes still passes.
  if (pending.size() > kMaxPageNameBytes)
    return InstallerStatus::MakeError(Installer::FormatString(
        "The redirect to \"%.64s...\" is %zu bytes long, more than %zu; the page does not change. "
        "(InstallerPageParser)",
        pending.c_str(), pending.size(), kMaxPageNameBytes));
  ui_.SetPendingPage(pending);
  return file.status;
}

InstallerStatus InstallerPageParser::CursorMac(const char* value) {
  const Internal::PageDataFile file = Internal::ResolvePageDataFile(PageLocalization.Expand(value), true);
  View* view = ui_.GetView();
  // A null cursor is set when there is no view or no file, which replaces one set before.
  ui_.SetPageCursor(view && !file.path.empty() ? view->LoadCursorFromImage(file.path.c_str()) : nullptr);
  return file.status;
}

// Listed so that the name is known: the table reports an unknown attribute as an ERROR.
InstallerStatus InstallerPageParser::CursorWin(const char*) { return InstallerStatus::OK; }

}  // namespace Corvanta::Frontend
