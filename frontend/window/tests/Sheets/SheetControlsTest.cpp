/*
 * Checks the controls that sheets are built from: the picture progress bar, the picture button,
 * the text field and the text that breaks into lines. The bar is drawn straight into a frame and
 * judged by single pixels. The button and the field sit in a modeless sheet, and their events are
 * handed to the layer directly, so each effect can be read on the next line without running a
 * loop. Solid pictures in different colours tell which one was drawn.
 */
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Frontend/Window/CVProgress.h"
#include "Corvanta/Frontend/Window/RolloverImageButton.h"
#include "Corvanta/Frontend/Window/SheetField.h"
#include "Corvanta/Frontend/Window/SheetText.h"
#include "SheetFixtures.h"

namespace Corvanta::Frontend::Window {
namespace {

using namespace Test;

constexpr uint32_t kFull = 0xFF00C000, kEmpty = 0xFF404040;

TEST(WindowCVProgress, TheFillEndFollowsTheValueTheStepsAndTheMargins) {
  // With a table the fill jumps from entry to entry instead of growing smoothly. Half of the range
  // picks the third entry, 40, and the left margin of 10 makes the end 50.
  const int32_t steps[] = {0, 20, 40, 60, 80};
  // Without a table half of the range is 10 + (200 - 20) / 2 = 100. At the maximum the fill runs
  // to the full 200, over the right margin too; with a table it ends at the last entry, 80 + 10.
  // Values outside the range count as its nearest end, and an empty range fills nothing beyond the
  // left margin, which also avoids a division by zero.
  struct Case {
    const char* name;
    double min, max, value;
    bool withSteps;
    int32_t end;
  } cases[] = {
      {"half of 0 to 100", 0, 100, 50, false, 100},
      {"half with a steps table", 0, 100, 50, true, 50},
      {"the minimum with steps", 0, 100, 0, true, 10},
      {"above the maximum with steps", 0, 100, 250, true, 90},
      {"below the minimum with steps", 0, 100, -50, true, 10},
      {"above the maximum", 0, 100, 300, false, 200},
      {"an empty range", 40, 40, 50, false, 10},
      {"an empty range with steps", 40, 40, 50, true, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVProgress bar({0, 0, 20, 200});
    bar.SetProgressImage(Solid(200, 20, kFull), Solid(200, 20, kEmpty));
    bar.SetSpace(10, 10);
    bar.SetRange(c.min, c.max);
    if (c.withSteps) bar.SetSteps(steps, 5);
    bar.SetProgress(c.value);
    EXPECT_EQ(bar.FillEnd(), c.end);
  }
}

TEST(WindowCVProgress, TheFilledPictureIsDrawnUpToTheFillEndAndTheEmptyOneAfterIt) {
  Platform::Draw::Frame frame(300, 40);
  CVProgress bar({5, 20, 25, 220});
  bar.SetProgressImage(Solid(200, 20, kFull), Solid(200, 20, kEmpty));
  bar.SetSpace(10, 10);
  // No range was set, so this relies on the default of 0 to 100.
  bar.SetProgress(50);
  bar.Draw(frame, {0, 0});
  // The bar starts at x 20 and its fill ends at 100, so column 119 is the last filled one and 120
  // the first empty one. The bar's last column is 219.
  EXPECT_EQ(frame.At(20 + 99, 10), kFull);
  EXPECT_EQ(frame.At(20 + 100, 10), kEmpty);
  EXPECT_EQ(frame.At(20 + 199, 10), kEmpty);
  EXPECT_EQ(frame.At(20 + 200, 10), Platform::Draw::kOpaqueBlack);

  CVProgress empty({5, 20, 25, 220});  // no full picture: nothing at all
  empty.SetProgress(50);
  Platform::Draw::Frame untouched(300, 40);
  empty.Draw(untouched, {0, 0});
  EXPECT_EQ(untouched.At(120, 10), Platform::Draw::kOpaqueBlack);
}

TEST(WindowCVProgress, MarkersChooseTheStageAndAreDrawnOnlyRightOfTheFill) {
  CVProgress bar({0, 0, 20, 200});
  bar.SetProgressImage(Solid(200, 20, kFull), Solid(200, 20, kEmpty));
  const uint32_t stageColours[] = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040, 0xFF000050, 0xFF000060};
  // The pictures are indexed by stage in the order they are added, so stage 2 shows the third
  // colour.
  for (uint32_t colour : stageColours) bar.AddColoredBarImage(Solid(200, 20, colour), Solid(200, 20, kEmpty));
  bar.AddMarker(30, 2, true);
  bar.AddMarker(70, 5, true);
  EXPECT_EQ(bar.Markers()[0].colour, CVProgress::kRed);
  EXPECT_EQ(bar.Markers()[1].colour, CVProgress::kGreen);
  // From here SetProgress picks the stage itself, from the last marker the value has passed.
  // Before the first marker it is -1, and the bar uses its own pictures.
  bar.SetPoDAutoChange(true);
  bar.ShowMarkers(true);
  struct Case {
    double value;
    int32_t stage;
    bool greenLine;  // the marker at 70 is drawn
  } cases[] = {{20, -1, true}, {50, 2, true}, {80, 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    bar.SetProgress(c.value);
    EXPECT_EQ(bar.GetStage(), c.stage);
    Platform::Draw::Frame frame(200, 20);
    bar.Draw(frame, {0, 0});
    // There are no margins here, so the marker at 70 stands at x 140. A value of 50 fills up to
    // 100 and leaves it visible; 80 fills up to 160 and covers it.
    EXPECT_EQ(frame.At(140, 10) == CVProgress::kGreen, c.greenLine);
    EXPECT_NE(frame.At(140, 3), CVProgress::kGreen);  // the line keeps 6 pixels from either edge
    // Column 1 is filled at all three values, so its colour shows which stage's picture is in use.
    EXPECT_EQ(frame.At(1, 10), c.stage < 0 ? kFull : stageColours[c.stage]);
  }
}

TEST(WindowCVProgress, StagesBeyondTheTableOrWithoutPicturesAreSafe) {
  CVProgress bar({0, 0, 20, 200});
  const SkinImagePtr full = Solid(200, 20, kFull);
  bar.SetProgressImage(full, nullptr);
  // A stage within the table is kept even when no pictures were added for it; drawing then falls
  // back to the bar's own.
  bar.SetStage(3);
  bar.SetStage(17);  // ignored
  EXPECT_EQ(bar.GetStage(), 3);
  bar.SetProgress(100);
  EXPECT_EQ(bar.CurrentPictures().full, full.get());  // stage 3 has no pictures: the bar's own
  Platform::Draw::Frame frame(200, 20);
  bar.Draw(frame, {0, 0});
  EXPECT_EQ(frame.At(100, 10), kFull);
  bar.AddColoredBarImage(Solid(200, 20, 0xFF000010), nullptr);
  // Negative stages are accepted as they are and mean the bar's own pictures, even now that stage
  // 0 has one.
  bar.SetStage(-3);
  EXPECT_EQ(bar.GetStage(), -3);
  EXPECT_EQ(bar.CurrentPictures().full, full.get());
  bar.SetStage(0);
  EXPECT_NE(bar.CurrentPictures().full, full.get());
}

TEST(WindowCVProgress, TheRectangleBetweenTwoValuesKeepsTheMargins) {
  CVProgress bar({10, 0, 30, 200});
  EXPECT_EQ(bar.CalcRect(0, 50), (RectI{10, 0, 30, 200}));  // no picture: the whole bar
  bar.SetProgressImage(Solid(200, 20, kFull), nullptr);
  bar.SetSpace(10, 10);
  bar.SetSpaceTopBottom(2, 3);
  // The two values may come in either order. 25 gives 10 + 180 / 4 = 55 and 50 gives 100; top and
  // bottom move in by 2 and 3, from 10 and 30 to 12 and 27.
  EXPECT_EQ(bar.CalcRect(50, 25), (RectI{12, 55, 27, 100}));
  bar.SetRange(5, 5);
  EXPECT_TRUE(bar.CalcRect(0, 50).IsEmpty());
}

TEST(WindowRolloverImageButton, EachStateShowsItsPictureAndAMissingOneShowsNone) {
  SheetWindow window;
  Sheet sheet("buttons", {400, 200});
  // The size given here does not last: setting the pictures keeps the corner and takes 24 by 80
  // from the normal one.
  auto& button = sheet.Add(std::make_unique<RolloverImageButton>(RectI{50, 50, 60, 60}, ""));
  const SkinImagePtr normal = Solid(80, 24, 0xFF101010), over = Solid(80, 24, 0xFF202020),
                     down = Solid(80, 24, 0xFF303030), off = Solid(80, 24, 0xFF404040);
  button.SetNormalImage(normal, over, down, off);
  EXPECT_EQ(button.Frame(), (RectI{50, 50, 74, 130}));  // sized to its normal picture
  int clicks = 0;
  button.SetAction([&] { ++clicks; });
  window.layer.Begin(sheet, SheetLayer::Mode::kModeless);
  const Vector2I at{200 + 60, 60};  // the sheet starts at x 200
  // Outside the button but still on the sheet.
  const Vector2I away{200 + 300, 150};
  EXPECT_EQ(button.ShownImage(), normal.get());
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseMove, at));
  EXPECT_EQ(button.ShownImage(), over.get());
  EXPECT_EQ(window.Screen(at.x, at.y), 0xFF202020u);
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseDown, at));
  EXPECT_EQ(button.ShownImage(), down.get());
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseMove, away));  // dragged off: not clicked
  // The drag shows the normal picture again, and letting go there must not count as a click.
  EXPECT_EQ(button.Shown(), RolloverImageButton::State::kNormal);
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseUp, away));
  EXPECT_EQ(clicks, 0);
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseDown, at));
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseUp, at));
  EXPECT_EQ(clicks, 1);
  // The release brings back the normal picture although the pointer is still on the button.
  EXPECT_EQ(button.ShownImage(), normal.get());

  // Disabled: its picture, no click, no rollover, no Return.
  button.SetEnabled(false);
  // Made the default so that Return would press it if it were enabled. Leaving and entering again
  // gives the rollover picture its chance as well; the count has to stay at 1.
  sheet.SetDefaultButton(&button);
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseMove, away));
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseMove, at));
  EXPECT_EQ(button.ShownImage(), off.get());
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseDown, at));
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseUp, at));
  (void)window.layer.HandleEvent(KeyEvent(Key::kReturn));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(window.Screen(at.x, at.y), 0xFF404040u);

  // Without a disabled picture the disabled button shows nothing of its own: the sheet's background.
  button.SetNormalImage(normal, over, down, nullptr);
  // The pictures were changed outside any event, so the screen is redrawn before its pixel is
  // read.
  window.layer.Refresh();
  EXPECT_EQ(button.ShownImage(), nullptr);
  EXPECT_EQ(window.Screen(at.x, at.y), Sheet::kBackgroundColour);
}

TEST(WindowSheetField, TypedTextPasteAndBackspaceEditTheFieldAndReportEachChange) {
  SheetWindow window;
  Sheet sheet("field", {400, 200});
  auto& field = sheet.Add(std::make_unique<SheetField>(RectI{20, 20, 44, 380}, true));
  auto& readOnly = sheet.Add(std::make_unique<SheetField>(RectI{60, 20, 84, 380}, false));
  readOnly.SetText("fixed");
  int changes = 0;
  field.SetChangeHandler([&] { ++changes; });
  // Set while the change handler is already in place, yet not reported: the count below covers the
  // user's edits alone.
  field.SetText("/home/");
  window.layer.Begin(sheet, SheetLayer::Mode::kModeless);
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseDown, {200 + 30, 30}));
  (void)window.layer.HandleEvent(MouseAt(Event::kMouseUp, {200 + 30, 30}));
  EXPECT_EQ(sheet.Focus(), &field);
  // A field has one line, so the paste stops at the line break. The two Backspaces then take away
  // "!" and the whole "ź", which is two bytes long; removing a single byte would leave broken
  // text. Paste, two typed characters and two Backspaces make the five changes.
  window.backend.SetClipboardText("Łódź\nsecond line");
  (void)window.layer.HandleEvent(KeyEvent(Key::kPaste));
  (void)window.layer.HandleEvent(TextEvent('!'));
  (void)window.layer.HandleEvent(KeyEvent(Key::kBackspace));
  (void)window.layer.HandleEvent(KeyEvent(Key::kBackspace));
  (void)window.layer.HandleEvent(TextEvent(0x017A));  // ź again
  EXPECT_EQ(field.Text(), "/home/Łódź");
  EXPECT_EQ(changes, 5);
  (void)window.layer.HandleEvent(KeyEvent(Key::kCopy));
  // Nothing is selected, and the copy takes the whole text without counting as a change.
  EXPECT_EQ(window.backend.ClipboardText(), "/home/Łódź");
  EXPECT_EQ(changes, 5);

  (void)window.layer.HandleEvent(MouseAt(Event::kMouseDown, {200 + 30, 70}));
  EXPECT_EQ(sheet.Focus(), &field);  // a read-only field takes no focus
  // The key is handed to the field directly because, without the focus, it would not get it from
  // the sheet.
  readOnly.Key(TextEvent('x'), window.backend);
  EXPECT_EQ(readOnly.Text(), "fixed");
}

TEST(WindowSheetText, ATextBreaksBetweenWordsAndAtLineEnds) {
  // Measured so that "one two" fits exactly: a line as wide as the limit must not be broken.
  const int32_t wide = MeasureSheetText("one two", 12);
  const std::vector<std::string> lines = SheetText::BreakLines("one two three\nfour", 12, wide);
  EXPECT_EQ(lines, (std::vector<std::string>{"one two", "three", "four"}));
  // A word wider than the limit is kept whole on a line of its own instead of being cut or
  // dropped.
  EXPECT_EQ(SheetText::BreakLines("unbreakable", 12, 5), (std::vector<std::string>{"unbreakable"}));
  SheetText text({0, 0, 100, wide}, "one two three\nfour", 12, 0xFF000000);
  // The same text at the same width takes three lines, so the height has to agree with what
  // BreakLines gives.
  EXPECT_EQ(text.UsedHeight(), 3 * SheetText::LineHeight(12));
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
