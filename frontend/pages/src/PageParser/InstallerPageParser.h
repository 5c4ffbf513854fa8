// InstallerPageParser: the reader of one page file or overlay. Each start and end tag goes through
// the element tables; widget elements go to CreateWidgetOfType, the others set page properties,
// pull in overlays or schedule what happens when the page is shown. `if`, `then` and `else` go to
// the ComparisonParser part; every other element (but launch_app_on_page_load and preload) is
// skipped inside a false branch.
//
// One parser per file, on the stack for one LoadFromFile; its defaults and open slideshow do not
// carry over. It adds to the runtime's page, which a load inside the parse (install_on_page_load,
// a cancelled next_page, a sheet's modal loop) may clear: the parser then forgets its open
// slideshow, which went with the page.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Corvanta/Frontend/Pages/Widget.h"
#include "Corvanta/Frontend/Resources/Geometry.h"
#include "Corvanta/Installer/FileList/ConditionalParsing.h"
#include "Corvanta/Installer/Foundation/XMLParser.h"

namespace Corvanta::Frontend {

class Font;
class InstallerUI;

class InstallerPageParser final : public Installer::XMLParser,
                                  public Installer::ComparisonParser,
                                  public Installer::DatasetParser {
 public:
  using InstallerStatus = Installer::InstallerStatus;

  InstallerPageParser(InstallerUI& ui, Vector2I offset);

  InstallerUI& UI() const { return ui_; }
  bool IsGated() const { return ComparisonParser::IsSkipping() || DatasetParser::IsSkipping(); }

  // The element handlers (PageElements.cpp, CreateWidgetOfType.cpp).
  InstallerStatus PageElement(const char** attributes);
  InstallerStatus OverlayElement(const char** attributes);
  InstallerStatus LaunchAppOnPageLoad(const char** attributes);
  InstallerStatus InstallOnPageLoad(const char** attributes);
  InstallerStatus PageRedirectOnPageLoad(const char** attributes);
  InstallerStatus MaskElement(const char** attributes);
  InstallerStatus PreloadElement(const char** attributes);
  InstallerStatus SetConditionElement(const char** attributes);
  InstallerStatus SetOneTimeConditionElement(const char** attributes);
  InstallerStatus ConditionsResetElement(const char** attributes);
  InstallerStatus CreateWidgetOfType(WidgetType type, const char** attributes);
  // The end tag of a slideshow.
  InstallerStatus CloseSlideshow();

  // The page attributes (PageElements.cpp).
  InstallerStatus Backdrop(const char* value);
  InstallerStatus PageFont(const char* value);
  InstallerStatus Title(const char* value);
  InstallerStatus Color(const char* value);
  InstallerStatus ColorOver(const char* value);
  InstallerStatus ColorDown(const char* value);
  InstallerStatus Redirect(const char* value);
  InstallerStatus CursorMac(const char* value);
  InstallerStatus CursorWin(const char* value);

 private:
  InstallerStatus StartDocument() override { return InstallerStatus::OK; }
  InstallerStatus StartElement(const char* name, const char** attributes) override;
  InstallerStatus CharacterData(const char*, int) override { return InstallerStatus::OK; }
  InstallerStatus EndElement(const char* name) override;
  InstallerStatus EndDocument() override { return InstallerStatus::OK; }

  // The open slideshow, or null: none is open, or the page it belonged to has been cleared.
  Widget* OpenSlideshow();
  void SetOpenSlideshow(Widget* slideshow);

  InstallerUI& ui_;
  Font* pageFont_ = nullptr;
  uint32_t pageColor_ = 0xFFFFFF00u;
  uint32_t pageColorOver_ = 0xFFFF0000u;
  uint32_t pageColorDown_ = 0xFFFFFFFFu;
  Vector2I offset_;
  Widget* currentSlideshow_ = nullptr;
  uint64_t slideshowClears_ = 0;  // the runtime's clear count when the slideshow opened
};

namespace Internal {

// Parses one file (page or overlay) with a parser of that offset, counted as one level of
// nesting; an ERROR that names the file when kMaxPageNesting levels run already.
Installer::InstallerStatus ParseNested(InstallerUI& ui, const char* path, Vector2I offset);
// Whether another level may start; the ERROR that names the page when not.
Installer::InstallerStatus CheckNesting(const char* page);
// StartInstall, or the tests' starter.
void StartInstallFromPage(const std::string& options);

}  // namespace Internal
}  // namespace Corvanta::Frontend
