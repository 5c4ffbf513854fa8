// The installer program with the hooks of the window's tests, which the program itself does not
// carry:
// - CORVANTA_FRAME_CLOCK=1 steps the frontend clock by exactly 1/60 s at each tick of the page's
//   timer and seeds the random slideshows, so that frame N shows the same pixels in every run. The
//   engine and the window's event stamps keep the machine's clock.
// - CORVANTA_SCREENSHOT_DIR=DIR writes each page as a PNG when it is first composed
//   (NNN-PAGE-shown.png) and again when it is left (NNN-PAGE-left.png), NNN counting the pages
//   shown.
// - The fault layer's variables (TestFaults.h): a disk's free space, a disk that fills up, slowed
//   writes.
// - CORVANTA_UI_TRACE=FILE writes the window's trace (Corvanta/Frontend/Window/UiTrace.h): the
//   choice of window or headless run first, then a line for each page shown, each command run (and
//   the selection of a check box or radio button after it) and each picture written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/PageHooks.h"
#include "Corvanta/Frontend/Resources/Test/SteppedClock.h"
#include "Corvanta/Frontend/Window/UiTrace.h"
#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/PngWriter.h"
#include "TestFaults.h"

#define main RunInstaller
#include "main.cpp"
#undef main

namespace {

namespace Frontend = Corvanta::Frontend;
namespace UiTrace = Corvanta::Frontend::Window::UiTrace;

// The slideshows' order under the frame clock.
constexpr uint32_t kFrameClockSeed = 20261228;

struct Watch {
  std::unique_ptr<Frontend::Test::SteppedClock> clock;
  std::string shotFolder;
  int32_t pagesShown = 0;
  int32_t sheetsShown = 0;
  uint64_t shownClear = UINT64_MAX;  // the runtime's clear count when the page now shown was composed
  bool leftTaken = false;
  std::vector<std::string> entrySymbols;  // of the page whose command runs
  Frontend::Widget* commanded = nullptr;  // the widget whose command runs, while its page stands
  uint64_t commandClear = 0;
  Frontend::PageHooks pageHooks;  // the program's own, which the watch wraps
};
Watch watch;

void Shot(const char* when) {
  if (watch.shotFolder.empty()) return;
  Frontend::View* view = Frontend::GetInstallerUI().GetView();
  if (!view || view->GetFrame().Width() == 0) return;
  const std::string page = UiTrace::PageName(Frontend::GetInstallerUI().CurrentPage());
  char number[16];
  std::snprintf(number, sizeof number, "%03d", int(watch.pagesShown));
  const std::string path = watch.shotFolder + "/" + number + "-" + page + "-" + when + ".png";
  std::string error;
  if (!Corvanta::Platform::Draw::WritePng(view->GetFrame(), path, &error)) {
    std::fprintf(stderr, "corvanta-installer-ui: %s\n", error.c_str());
    return;
  }
  UiTrace::Line({"shot", when, path});
}

// After a sheet's line, the picture of the sheet as it was drawn and presented just then: its
// rectangle of the window's frame (NNN-sheet-NAME.png, NNN counting the sheet pictures), taken on
// the main thread, which draws the sheets and traces them. A modeless sheet (the progress sheet)
// changes too fast for a grab of the window to catch its lines' states.
void SheetShot(const std::vector<std::string>& fields) {
  namespace Draw = Corvanta::Platform::Draw;
  if (fields.size() < 4 || fields[0] != "sheet") return;
  Frontend::View* view = Frontend::GetInstallerUI().GetView();
  if (!view) return;
  const Draw::Frame& frame = view->GetFrame();
  Draw::RectI rect;
  std::istringstream(fields[3]) >> rect.left >> rect.top >> rect.right >> rect.bottom;
  rect = Draw::Intersect(rect, frame.Bounds());
  if (rect.IsEmpty()) return;
  Draw::Frame sheet(rect.Width(), rect.Height());
  for (int32_t y = 0; y < rect.Height(); ++y)
    std::copy(frame.Row(rect.top + y) + rect.left, frame.Row(rect.top + y) + rect.right, sheet.Row(y));
  char number[16];
  std::snprintf(number, sizeof number, "%03d", int(++watch.sheetsShown));
  const std::string path = watch.shotFolder + "/" + number + "-sheet-" + fields[1] + ".png";
  std::string error;
  if (!Draw::WritePng(sheet, path, &error)) {
    std::fprintf(stderr, "corvanta-installer-ui: %s\n", error.c_str());
    return;
  }
  UiTrace::Line({"shot", "sheet", path});
}

// Before a page goes, its last picture.
Installer::InstallerStatus LoadWatchedPage(Frontend::InstallerUI& ui, const char* page) {
  if (ui.ClearCount() == watch.shownClear && !watch.leftTaken) {
    watch.leftTaken = true;
    Shot("left");
  }
  return watch.pageHooks.loadPage(ui, page);
}

// The first frame that composed the page whole.
void AfterFrame() {
  Frontend::InstallerUI& ui = Frontend::GetInstallerUI();
  if (ui.ClearCount() == watch.shownClear || ui.FullRedraw() || ui.CurrentPage().empty()) return;
  watch.shownClear = ui.ClearCount();
  watch.leftTaken = false;
  ++watch.pagesShown;
  Shot("shown");
  UiTrace::Page(ui);
}

void BeforeCommand(Frontend::Widget& widget) {
  UiTrace::Command(widget);
  watch.commanded = &widget;
  watch.commandClear = Frontend::GetInstallerUI().ClearCount();
  watch.entrySymbols.clear();
  for (const auto& entry : Frontend::GetInstallerUI().Widgets())
    if (entry->type == Frontend::WidgetType::kTextEntry && !entry->bound_symbol.empty())
      watch.entrySymbols.push_back(entry->bound_symbol);
}

// A check box's or radio button's selection after its command, and what the command stored of the
// page's text entries.
void AfterCommand() {
  Frontend::Widget* widget = watch.commanded;
  watch.commanded = nullptr;
  if (widget && Frontend::GetInstallerUI().ClearCount() == watch.commandClear &&
      (widget->type == Frontend::WidgetType::kCheckBox || widget->type == Frontend::WidgetType::kRadioButton))
    UiTrace::Line({"selected", UiTrace::WidgetField(*widget), widget->selected ? "1" : "0"});
  for (const std::string& symbol : watch.entrySymbols)
    UiTrace::Line({"symbol", symbol, Installer::Symbols.Expand(("{" + symbol + "}").c_str())});
  watch.entrySymbols.clear();
}

// Start-up has not begun: the page services stand, no page is loaded yet.
void Chosen(bool window) {
  UiTrace::Choice(window);
  if (!window) return;
  watch.pageHooks = Frontend::GetPageHooks();
  if (watch.pageHooks.loadPage) {
    Frontend::PageHooks hooks = watch.pageHooks;
    hooks.loadPage = LoadWatchedPage;
    Frontend::SetPageHooks(hooks);
  }
  if (watch.clock) Frontend::GetInstallerUI().SeedRandom(kFrameClockSeed);
}

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

int main() {
  const Corvanta::AppTests::TestFaults faults;
  if (Set("CORVANTA_UI_TRACE")) {
    std::string error;
    if (!UiTrace::Open(std::getenv("CORVANTA_UI_TRACE"), &error)) {
      std::fprintf(stderr, "corvanta-installer-ui: %s\n", error.c_str());
      return 1;
    }
  }
  if (Set("CORVANTA_FRAME_CLOCK") && std::strcmp(std::getenv("CORVANTA_FRAME_CLOCK"), "1") == 0)
    watch.clock = std::make_unique<Frontend::Test::SteppedClock>();
  if (Set("CORVANTA_SCREENSHOT_DIR")) {
    watch.shotFolder = std::getenv("CORVANTA_SCREENSHOT_DIR");
    UiTrace::SetLineObserver(SheetShot);
  }

  programHooks.choice = Chosen;
  if (watch.clock) programHooks.window.beforeFrame = [] { watch.clock->StepFrame(); };
  programHooks.window.afterFrame = AfterFrame;
  programHooks.window.beforeCommand = BeforeCommand;
  programHooks.window.afterCommand = AfterCommand;
  const int status = RunInstaller();
  UiTrace::Close();
  return status;
}
