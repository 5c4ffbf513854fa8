/*
 * Runs the sheet layer on a fake 800 x 600 window and checks where sheets are placed and drawn,
 * which of them gets the input and what comes back when they end. A modeless Begin returns at
 * once, so those tests act after it and call Refresh or HandleEvent themselves. A modal Begin
 * returns only when its sheet has ended, so whatever ends it is queued beforehand or comes from a
 * timer or a posted call. Results are read from the screen's pixels, the presented rectangles and
 * the recorded clicks.
 */
#include "Corvanta/Frontend/Window/SheetLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "Corvanta/Frontend/Window/SheetImage.h"
#include "SheetFixtures.h"

namespace Corvanta::Frontend::Window {
namespace {

using namespace Test;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

// A sheet of the size with two plain buttons along its bottom: OK (Return) and Cancel (Escape),
// each recording its click and ending the sheet when told to.
struct TwoButtonSheet {
  // RectI is top, left, bottom, right. At 400 x 200, OK is 160, 290, 190, 390 and Cancel 160, 180,
  // 190, 280, within the sheet. The sheet owns both buttons; ok and cancel only point at them.
  explicit TwoButtonSheet(const char* name, Vector2I size = {400, 200}, bool endOnClick = true) : sheet(name, size) {
    ok = &sheet.Add(std::make_unique<RolloverImageButton>(RectI{size.y - 40, size.x - 110, size.y - 10, size.x - 10}, "OK"));
    cancel = &sheet.Add(std::make_unique<RolloverImageButton>(RectI{size.y - 40, size.x - 220, size.y - 10, size.x - 120}, "Cancel"));
    sheet.SetDefaultButton(ok);
    sheet.SetCancelButton(cancel);
    // The action keeps a pointer to this struct, so the struct must stay where it was built. The
    // layer is asked for at the click, as the sheet has none when it is constructed.
    ok->SetAction([this, endOnClick] {
      clicks += "1";
      if (endOnClick) sheet.Layer()->End(sheet);
    });
    cancel->SetAction([this, endOnClick] {
      clicks += "2";
      if (endOnClick) sheet.Layer()->End(sheet);
    });
  }
  // Adds the sheet's place in the window to the middle of the button's frame. For OK on a 400 x
  // 200 sheet in the 800 wide window: 200 + (290 + 390) / 2 = 540 and 0 + (160 + 190) / 2 = 175.
  // The callers ask while the sheet is up, when it has a place.
  Vector2I Centre(const SheetLayer& layer, const RolloverImageButton& button) const {
    const RectI at = layer.SheetRect(sheet);
    const RectI b = button.Frame();
    return {at.left + (b.left + b.right) / 2, at.top + (b.top + b.bottom) / 2};
  }

  Sheet sheet;
  RolloverImageButton* ok;
  RolloverImageButton* cancel;
  std::string clicks;
};

TEST(WindowSheetLayer, ASheetHangsFromTheTopEdgeCentredAndItsEndGivesThePageBack) {
  SheetWindow window;
  Sheet sheet("plain", {400, 200});
  sheet.SetBackground(Solid(400, 200, kRed));
  window.layer.Begin(sheet, SheetLayer::Mode::kModeless);
  // Centred: (800 - 400) / 2 = 200 for the left edge. The right and bottom edges are exclusive, so
  // row 200 is already page, as is column 199.
  EXPECT_EQ(window.layer.SheetRect(sheet), (RectI{0, 200, 200, 600}));
  EXPECT_EQ(window.Screen(300, 100), kRed);
  EXPECT_EQ(window.Screen(199, 100), SheetWindow::kPage);
  EXPECT_EQ(window.Screen(300, 200), SheetWindow::kPage);
  EXPECT_EQ(window.Screen(200, 0), Sheet::kBorderColour);

  // The page composes beneath: what the sheet covers is kept for its end.
  window.view.GetFrame().Fill({150, 150, 250, 250}, kGreen);
  // The layer is told between the page's drawing and its presenting. The page has just painted
  // over columns 200 to 250 of the sheet, so without this call the sheet would show a green corner
  // and lose what belongs beneath it.
  window.layer.PageComposed({150, 150, 250, 250});
  window.view.Present({150, 150, 250, 250});
  EXPECT_EQ(window.Screen(220, 180), kRed);
  EXPECT_EQ(window.Screen(170, 180), kGreen);

  window.layer.End(sheet);
  EXPECT_FALSE(sheet.IsUp());
  EXPECT_EQ(window.Screen(220, 180), kGreen);
  EXPECT_EQ(window.Screen(300, 100), SheetWindow::kPage);
}

TEST(WindowSheetLayer, AModalSheetPausesThePagesTimerRunsItsOwnAndReturnsWhenItsButtonEndsIt) {
  SheetWindow window;
  int pageTicks = 0, sheetTicks = 0, posted = 0;
  (void)window.loop.AddTimer(16667, RunLoop::Mode::kDefault, [&] { ++pageTicks; });
  TwoButtonSheet two("two");
  (void)window.loop.AddTimer(100000, RunLoop::Mode::kModal, [&] {
    // The test for exactly the third tick queues one click, however many ticks follow before it is
    // handled. The place is worked out here because the sheet is up only inside Begin.
    if (++sheetTicks == 3) window.Click(two.Centre(window.layer, *two.cancel));
  });
  window.loop.Post([&] { ++posted; }, false);
  window.layer.Begin(two.sheet, SheetLayer::Mode::kModal);
  EXPECT_EQ(two.clicks, "2");
  EXPECT_FALSE(two.sheet.IsUp());
  // Only timers of the modal mode fire while Begin waits, so the page's much shorter timer has not
  // run once. The posted call is not held back.
  EXPECT_EQ(pageTicks, 0);
  EXPECT_GE(sheetTicks, 3);
  EXPECT_EQ(posted, 1);
}

TEST(WindowSheetLayer, ReturnPressesTheDefaultButtonAndEscapeTheSecond) {
  struct Case {
    const char* name;
    Key key;
    bool oneButton;
    const char* clicks;  // after the key, then a click on OK
  } cases[] = {
      {"Return", Key::kReturn, false, "1"},
      {"Escape with two buttons", Key::kEscape, false, "2"},
      {"Escape with one button", Key::kEscape, true, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SheetWindow window;
    TwoButtonSheet two("keys");
    if (c.oneButton) {
      two.cancel->SetHidden(true);
      two.sheet.SetCancelButton(nullptr);
    }
    window.layer.Begin(two.sheet, SheetLayer::Mode::kModeless);
    const Vector2I ok = two.Centre(window.layer, *two.ok);
    // The sheet was put up only to learn where OK is. It has to be down again before the modal
    // run, whose events must be in the queue before Begin starts to wait.
    window.layer.End(two.sheet);
    // The key comes first. If it ends the sheet, the click that follows finds no sheet and adds
    // nothing to the clicks; if Escape were ignored with two buttons, the click would give "1"
    // instead of "2".
    window.backend.Inject(KeyEvent(c.key));
    window.Click(ok);  // ends a sheet that the key left up
    window.layer.Begin(two.sheet, SheetLayer::Mode::kModal);
    EXPECT_EQ(two.clicks, c.clicks);
  }
}

TEST(WindowSheetLayer, AModalSheetGoesOverAModelessOneWhichStaysBeneathAndGetsTheInputBack) {
  SheetWindow window;
  TwoButtonSheet progress("progress", {500, 300}, false);
  progress.sheet.SetBackground(Solid(500, 300, kBlue));
  window.layer.Begin(progress.sheet, SheetLayer::Mode::kModeless);  // returns at once
  ASSERT_TRUE(progress.sheet.IsUp());
  const Vector2I progressOk = progress.Centre(window.layer, *progress.ok);

  TwoButtonSheet error("error", {300, 100});
  error.sheet.SetBackground(Solid(300, 100, kRed));
  // The progress sheet takes columns 150 to 650, which puts its OK at 590, 275. The error sheet
  // takes columns 250 to 550 and rows 0 to 100, so this click misses it and must not reach the
  // sheet beneath.
  window.Click(progressOk);  // beside the error sheet: dropped
  window.backend.Inject(KeyEvent(Key::kReturn));
  window.layer.Begin(error.sheet, SheetLayer::Mode::kModal);
  EXPECT_EQ(error.clicks, "1");
  EXPECT_EQ(progress.clicks, "");
  EXPECT_TRUE(progress.sheet.IsUp());
  EXPECT_EQ(window.Screen(400, 50), kBlue);  // the error sheet's place shows the progress sheet again

  // No loop is running now, so the events go straight to the layer. True means that a sheet took
  // the event; once the last sheet has ended, the same press gives false and is left to the page.
  EXPECT_TRUE(window.layer.HandleEvent(MouseAt(Event::kMouseDown, progressOk)));
  EXPECT_TRUE(window.layer.HandleEvent(MouseAt(Event::kMouseUp, progressOk)));
  EXPECT_EQ(progress.clicks, "1");
  window.layer.End(progress.sheet);
  EXPECT_FALSE(window.layer.HandleEvent(MouseAt(Event::kMouseDown, progressOk)));
  EXPECT_EQ(window.Screen(400, 50), SheetWindow::kPage);
}

TEST(WindowSheetLayer, ASecondModalSheetWaitsForTheFirstToEnd) {
  SheetWindow window;
  TwoButtonSheet first("first");
  TwoButtonSheet second("second", {300, 150});
  std::string order;
  // A call posted while the first is up asks for the second, as a worker's message would.
  window.loop.Post(
      [&] {
        // The click must be queued before the next line, because that Begin does not return until
        // the second sheet has been shown and ended.
        window.Click(first.Centre(window.layer, *first.ok));
        window.layer.Begin(second.sheet, SheetLayer::Mode::kModal);
        order += "second returned;";
      },
      false);
  (void)window.loop.AddTimer(100000, RunLoop::Mode::kModal, [&] {
    // The second sheet comes up only after the first is down. Escape is sent until its click is
    // recorded, and presses Cancel, hence "2".
    if (second.sheet.IsUp() && second.clicks.empty()) {
      EXPECT_FALSE(first.sheet.IsUp());
      window.backend.Inject(KeyEvent(Key::kEscape));
    }
  });
  window.layer.Begin(first.sheet, SheetLayer::Mode::kModal);
  order += "first returned;";
  EXPECT_EQ(first.clicks, "1");
  EXPECT_EQ(second.clicks, "2");
  // The second Begin was called from within the first one's wait, so it has to return before the
  // first can.
  EXPECT_EQ(order, "second returned;first returned;");
}

TEST(WindowSheetLayer, ClosingTheWindowIsRefusedWhileAModalSheetIsUpAndThePagesOtherwise) {
  SheetWindow window;
  Event close;
  close.kind = Event::kClose;
  EXPECT_FALSE(window.layer.HandleEvent(close));
  TwoButtonSheet two("modeless", {400, 200}, false);
  window.layer.Begin(two.sheet, SheetLayer::Mode::kModeless);
  EXPECT_FALSE(window.layer.HandleEvent(close));
  TwoButtonSheet modal("modal");
  bool refused = false;
  (void)window.loop.AddTimer(100000, RunLoop::Mode::kModal, [&] {
    if (refused) return;
    // True is the refusal. Return is queued whatever the answer, so that the modal sheet ends and
    // Begin returns; it goes to the modal sheet, not to the modeless one beneath.
    refused = window.layer.HandleEvent(close);
    window.backend.Inject(KeyEvent(Key::kReturn));
  });
  window.layer.Begin(modal.sheet, SheetLayer::Mode::kModal);
  EXPECT_TRUE(refused);
  EXPECT_EQ(modal.clicks, "1");
}

TEST(WindowSheetLayer, ASheetThatGrowsIsDrawnAgainAndOneThatGoesIsTakenDown) {
  SheetWindow window;
  auto sheet = std::make_unique<Sheet>("growing", Vector2I{200, 100});
  sheet->SetBackground(Solid(400, 300, kRed));
  window.layer.Begin(*sheet, SheetLayer::Mode::kModeless);
  EXPECT_EQ(window.Screen(400, 150), SheetWindow::kPage);
  // At 200 x 100 the sheet ended at row 100, above the pixel at 400, 150. At 400 x 300 it covers
  // that pixel, and at 100 x 50 it must give it back to the page.
  sheet->SetSize({400, 300});
  window.layer.Refresh();
  EXPECT_EQ(window.layer.SheetRect(*sheet), (RectI{0, 200, 300, 600}));
  EXPECT_EQ(window.Screen(400, 150), kRed);
  sheet->SetSize({100, 50});
  window.layer.Refresh();
  EXPECT_EQ(window.Screen(400, 150), SheetWindow::kPage);
  // Destroying a sheet that is up takes it off its layer, so the layer has to outlive it; the
  // window is declared first for that.
  sheet.reset();
  EXPECT_FALSE(window.layer.HasSheets());
  EXPECT_EQ(window.Screen(400, 20), SheetWindow::kPage);
}

// A sheet at 200, 0 (400 x 200) whose controls change under a second sheet at 300, 0 (200 x 100):
// each refresh draws and presents only where the changed control was and is, beneath the sheet
// above, which keeps what it covers up to date.
TEST(WindowSheetLayer, AChangedControlIsDrawnAgainOnlyWhereItWasAndIsAndTheSheetAboveStaysOnTop) {
  constexpr uint32_t kOlive = 0xFF808000, kGrey = 0xFF606060;
  SheetWindow window;
  Sheet lower("lower", {400, 200});
  lower.SetBackground(Solid(400, 200, kRed));
  auto& image = lower.Add(std::make_unique<SheetImage>(RectI{20, 60, 60, 160}, Solid(100, 40, kGreen)));
  // A button whose picture is larger than its frame.
  auto& button = lower.Add(std::make_unique<RolloverImageButton>(RectI{150, 20, 170, 70}, ""));
  // The frame is 50 x 20 but the picture is 100 x 40, so in the window it reaches over rows 150 to
  // 190 and columns 220 to 320. The area to draw again must come from the picture, or its overhang
  // would stay on the screen.
  button.SetNormalImage(Solid(100, 40, kGrey), nullptr, nullptr, nullptr);
  Sheet upper("upper", {200, 100});
  upper.SetBackground(Solid(200, 100, kBlue));
  window.layer.Begin(lower, SheetLayer::Mode::kModeless);
  window.layer.Begin(upper, SheetLayer::Mode::kModeless);
  ASSERT_EQ(window.Screen(280, 40), kGreen);
  ASSERT_EQ(window.Screen(310, 40), kBlue);

  struct Case {
    const char* name;
    std::function<void()> change;
    RectI wantPresented;                  // window coordinates
    std::vector<std::pair<Vector2I, uint32_t>> wantScreen;
  } cases[] = {
      {"a new picture, partly under the upper sheet", [&] { image.SetImage(Solid(100, 40, kOlive)); },
       {20, 260, 60, 360}, {{{280, 40}, kOlive}, {{310, 40}, kBlue}}},
      {"a smaller picture of a button", [&] { button.SetNormalImage(Solid(30, 10, kGrey), nullptr, nullptr, nullptr); },
       {150, 220, 190, 320}, {{{225, 152}, kGrey}, {{300, 185}, kRed}, {{260, 165}, kRed}}},
      {"a control hidden", [&] { image.SetHidden(true); }, {20, 260, 60, 360}, {{{280, 40}, kRed}, {{310, 40}, kBlue}}},
  };
  // The cases build on one another: the picture made olive in the first is the one hidden in the
  // last and shown again after the loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets earlier rectangles, so that the comparison sees this refresh alone and fails on a
    // second or a larger one.
    window.backend.ClearPresented();
    c.change();
    window.layer.Refresh();
    EXPECT_EQ(window.backend.Presented(), std::vector<RectI>{c.wantPresented});
    for (const auto& [point, colour] : c.wantScreen) EXPECT_EQ(window.Screen(point.x, point.y), colour) << point.x << "," << point.y;
  }
  // What the upper sheet covered was kept as the lower one now shows it.
  image.SetHidden(false);
  window.layer.Refresh();
  // The image ends at column 360, so 310, 40 shows its olive and 370, 40 the lower sheet's red.
  // Both lay under the upper sheet while the image changed.
  window.layer.End(upper);
  EXPECT_EQ(window.Screen(310, 40), kOlive);
  EXPECT_EQ(window.Screen(370, 40), kRed);
}

TEST(WindowSheetLayer, ASheetBeforeAnyPageGivesTheWindowASizeToBeSeenIn) {
  // Built by hand, since SheetWindow would already give the window a size and a page.
  FakeBackend backend;
  RunLoop loop(backend);
  WindowView view(backend);
  SheetLayer layer(loop, backend, view);
  TwoButtonSheet two("error", {700, 200});
  uint32_t shown = 0;
  (void)loop.AddTimer(100000, RunLoop::Mode::kModal, [&] {
    if (shown) return;
    // Read while the sheet is up, as it is gone when Begin returns. The sheet's colour is not
    // zero, so the check above stops further ticks from queuing Return again.
    shown = backend.Screen().At(350, 10);
    backend.Inject(KeyEvent(Key::kReturn));
  });
  layer.Begin(two.sheet, SheetLayer::Mode::kModal);
  EXPECT_EQ(two.clicks, "1");
  EXPECT_EQ(backend.Size(), (Vector2I{700, 480}));
  EXPECT_EQ(shown, Sheet::kBackgroundColour);
}

TEST(WindowSheetLayer, APageOfAnotherSizeUnderASheetHasTheSheetDrawnAgain) {
  SheetWindow window;
  Sheet sheet("progress", {200, 100});
  sheet.SetBackground(Solid(200, 100, kBlue));
  window.layer.Begin(sheet, SheetLayer::Mode::kModeless);
  window.view.SetWindowSize({640, 480});  // the next page's own size: a new, black frame
  // Centres the sheet anew, (640 - 200) / 2 = 220, and draws it into the new frame. What was kept
  // from the old page must not be put back at the end.
  window.layer.Refresh();
  EXPECT_EQ(window.layer.SheetRect(sheet), (RectI{0, 220, 100, 420}));
  EXPECT_EQ(window.Screen(300, 50), kBlue);
  window.layer.End(sheet);
  EXPECT_EQ(window.Screen(300, 50), Platform::Draw::kOpaqueBlack);  // the new page, not the old one
}

TEST(WindowSheetLayer, TheTraceGivesEachSheetWithItsShownButtonsInWindowCoordinates) {
  SheetWindow window;
  std::vector<std::string> told;
  // Called with up true when a sheet begins and when a refresh finds its trace changed, and with
  // false when it ends.
  window.layer.SetObserver([&](const SheetLayer::SheetTrace& trace, bool up) {
    told.push_back(up ? FormatSheetTrace(trace) : "ended " + trace.name);
  });
  TwoButtonSheet two("error", {400, 200}, false);
  two.cancel->SetEnabled(false);
  window.layer.Begin(two.sheet, SheetLayer::Mode::kModeless);
  const std::vector<SheetLayer::SheetTrace> trace = window.layer.Trace();
  ASSERT_EQ(trace.size(), 1u);
  // Rectangles are written left, top, right, bottom, unlike RectI. OK starts at 200 + 290 = 490. A
  // disabled button is still listed, while a hidden one is left out.
  EXPECT_EQ(SheetTraceFields(trace[0]),
            (std::vector<std::string>{"sheet", "error", "modeless", "200 0 600 200", "button 490 160 590 190 enabled OK",
                                      "button 380 160 480 190 disabled Cancel"}));
  window.layer.Refresh();  // nothing changed: nothing told
  two.cancel->SetHidden(true);
  window.layer.Refresh();
  window.layer.End(two.sheet);
  EXPECT_EQ(told, (std::vector<std::string>{
                      "sheet\terror\tmodeless\t200 0 600 200\tbutton 490 160 590 190 enabled OK\tbutton 380 160 480 190 "
                      "disabled Cancel",
                      "sheet\terror\tmodeless\t200 0 600 200\tbutton 490 160 590 190 enabled OK", "ended error"}));
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
