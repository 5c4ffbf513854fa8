/*
 * Routes each start and end tag of a page or overlay through one element table to a handler of the
 * parser; widget elements share one creator and differ in a type fixed at compile time. A handler
 * may itself load a page or an overlay, so parses nest, and one count for the process limits the
 * depth. ParsePageFile checks that depth, clears the runtime's page, parses and records the path,
 * while an overlay enters at ParseNested and adds to the page as it stands. After a handler has
 * run, the open slideshow is checked against the runtime's clear count.
 */
#include "PageParser/InstallerPageParser.h"

#include <cstddef>
#include <iterator>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/PageParser.h"
#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Frontend {

using Installer::InstallerStatus;
using P = InstallerPageParser;

namespace {

using StartHandler = InstallerStatus (*)(P& parser, const char** attributes);
using EndHandler = InstallerStatus (*)(P& parser);

// The handler is a template argument, so each use is a plain function that fits StartHandler and
// the table can be constexpr.
template <InstallerStatus (P::*Handler)(const char**)>
InstallerStatus Start(P& parser, const char** attributes) {
  return (parser.*Handler)(attributes);
}
template <WidgetType Type>
InstallerStatus Make(P& parser, const char** attributes) {
  return parser.CreateWidgetOfType(Type, attributes);
}
// StartIf is inherited, and Start does not accept a pointer to a base's member as one of P, hence
// a wrapper by hand.
InstallerStatus StartIf(P& parser, const char** attributes) { return parser.StartIf(attributes); }
InstallerStatus StartThen(P& parser, const char**) { return parser.StartThen(); }
InstallerStatus StartElse(P& parser, const char**) { return parser.StartElse(); }
InstallerStatus EndNothing(P&) { return InstallerStatus::OK; }
InstallerStatus EndIf(P& parser) { return parser.EndIf(); }
InstallerStatus EndElse(P& parser) { return parser.EndElse(); }
InstallerStatus EndSlideshow(P& parser) { return parser.CloseSlideshow(); }

// An element listed without an end handler gets EndNothing, so the end tag of `then` changes
// nothing.
struct Element {
  const char* name;
  StartHandler start;
  EndHandler end = EndNothing;
};

using W = WidgetType;
// The 51 elements of a page file.
constexpr Element kElements[] = {
    {"page", Start<&P::PageElement>},
    {"overlay", Start<&P::OverlayElement>},
    {"launch_app_and_quit", Make<W::kLaunchAppAndQuit>},
    {"launch_app_bootstrap_and_quit", Make<W::kLaunchAppBootstrapAndQuit>},
    {"launch_app_and_wait", Make<W::kLaunchAppAndWait>},
    {"launch_app_on_page_load", Start<&P::LaunchAppOnPageLoad>},
    {"install_on_page_load", Start<&P::InstallOnPageLoad>},
    {"page_redirect_on_page_load", Start<&P::PageRedirectOnPageLoad>},
    {"begin_install", Make<W::kBeginInstall>},
    {"install_again_button", Make<W::kInstallAgainButton>},
    {"choose_folder", Make<W::kChooseFolder>},
    {"browse_folder", Make<W::kBrowseFolder>},
    {"show_eula", Make<W::kShowEula>},
    {"show_eula2", Make<W::kShowEula2>},
    {"static_text", Make<W::kStaticText>},
    {"text_entry", Make<W::kTextEntry>},
    {"vsync", Make<W::kVsync>},
    {"panel", Make<W::kPanel>},
    {"file_link", Make<W::kFileLink>},
    {"page_link", Make<W::kPageLink>},
    {"url_link", Make<W::kUrlLink>},
    {"radio_button", Make<W::kRadioButton>},
    {"check_box", Make<W::kCheckBox>},
    {"exit_button", Make<W::kExitButton>},
    {"progress_bar", Make<W::kProgressBar>},
    {"progress_text", Make<W::kProgressText>},
    {"percent_text", Make<W::kPercentText>},
    {"progress_bar_replacement", Make<W::kProgressBarReplacement>},
    {"progress_text_replacement", Make<W::kProgressTextReplacement>},
    {"percent_text_replacement", Make<W::kPercentTextReplacement>},
    {"cancel_install", Make<W::kCancelInstall>},
    {"sound_play", Make<W::kSoundPlay>},
    {"sound_stop", Make<W::kSoundStop>},
    {"slideshow", Make<W::kSlideshow>, EndSlideshow},
    {"slide", Make<W::kSlide>},
    {"next_slide", Make<W::kNextSlide>},
    {"prev_slide", Make<W::kPrevSlide>},
    {"slide_text", Make<W::kSlideText>},
    {"installing_text", Make<W::kInstallingText>},
    {"system_button", Make<W::kSystemButton>},
    {"mask", Start<&P::MaskElement>},
    {"preload", Start<&P::PreloadElement>},
    {"xofn_text", Make<W::kXofnText>},
    {"movie", Make<W::kMovie>},
    {"path_label", Make<W::kPathLabel>},
    {"set_condition", Start<&P::SetConditionElement>},
    {"set_one_time_condition", Start<&P::SetOneTimeConditionElement>},
    {"conditions_reset", Start<&P::ConditionsResetElement>},
    {"if", StartIf, EndIf},
    {"then", StartThen},
    {"else", StartElse, EndElse},
};

// Built on first use, kept for the run.
const Element* FindElement(const char* name) {
  // The number stored with a name is its row in kElements: "overlay" is added as 1 and found again
  // as kElements[1].
  struct Table {
    Installer::NameTable names;
    Table() {
      for (size_t i = 0; i < std::size(kElements); ++i) names.Add(kElements[i].name, uint32_t(i));
    }
  };
  static const Table table;
  uint32_t index;
  return table.names.Lookup(name, &index) ? &kElements[index] : nullptr;
}

// Parses running now: the outermost page's and each load and overlay inside it.
int& RunningParses() {
  static int running = 0;
  return running;
}

}  // namespace

InstallerPageParser::InstallerPageParser(InstallerUI& ui, Vector2I offset) : ui_(ui), offset_(offset) {}

// The name is looked up before any branch is considered, so an unknown element is reported inside
// a false branch too; skipping is left to the handlers.
InstallerStatus InstallerPageParser::StartElement(const char* name, const char** attributes) {
  const Element* element = FindElement(name);
  if (!element) return Installer::UnrecognizedAttribute(name);
  InstallerStatus result = element->start(*this, attributes);
  (void)OpenSlideshow();  // forgets a slideshow whose page a load inside the handler cleared
  return result;
}

InstallerStatus InstallerPageParser::EndElement(const char* name) {
  const Element* element = FindElement(name);
  if (!element) return Installer::UnrecognizedAttribute(name);
  InstallerStatus result = element->end(*this);
  (void)OpenSlideshow();
  return result;
}

// The parser does not own the slideshow, which goes with its page. If it opened at clear count 4
// and the count now differs, the pointer is dropped before a slide could be added through it.
Widget* InstallerPageParser::OpenSlideshow() {
  if (currentSlideshow_ && ui_.ClearCount() != slideshowClears_) currentSlideshow_ = nullptr;
  return currentSlideshow_;
}

// Pointer and count must be stored together: with an old count a live slideshow would look
// cleared.
void InstallerPageParser::SetOpenSlideshow(Widget* slideshow) {
  currentSlideshow_ = slideshow;
  slideshowClears_ = ui_.ClearCount();
}

// Only the pointer goes; the widget stays on the page.
InstallerStatus InstallerPageParser::CloseSlideshow() {
  SetOpenSlideshow(nullptr);
  return InstallerStatus::OK;
}

// The count includes the outermost page, so that page and kMaxPageNesting levels inside it may
// run; the next is refused.
InstallerStatus Internal::CheckNesting(const char* page) {
  if (RunningParses() <= kMaxPageNesting) return InstallerStatus::OK;
  return InstallerStatus::MakeError(Installer::FormatString(
      "The page \"%.512s\" is not loaded: pages and overlays nest more than %d deep. (InstallerPageParser)",
      page ? page : "", kMaxPageNesting));
}

// The new parser starts with the default font and colours and no open slideshow, so an overlay
// inherits none of them. A return between the two count changes would leave the level counted and
// refuse later loads too early.
InstallerStatus Internal::ParseNested(InstallerUI& ui, const char* path, Vector2I offset) {
  InstallerStatus refused = CheckNesting(path);
  if (refused.level != InstallerStatus::kSuccess) return refused;
  ++RunningParses();
  InstallerPageParser parser(ui, offset);
  InstallerStatus result = parser.LoadFromFile(path);
  --RunningParses();
  return result;
}

InstallerStatus ParsePageFile(InstallerUI& ui, const char* path) {
  // Refused before anything of the current page goes.
  InstallerStatus refused = Internal::CheckNesting(path);
  if (refused.level != InstallerStatus::kSuccess) return refused;
  Installer::ReportPageStage(path);
  ui.ClearPage();
  InstallerStatus result = Internal::ParseNested(ui, path, {0, 0});
  // Recorded even when the parse returned an error, since the old page is gone by then.
  ui.SetCurrentPage(path);
  return result;
}

}  // namespace Corvanta::Frontend
