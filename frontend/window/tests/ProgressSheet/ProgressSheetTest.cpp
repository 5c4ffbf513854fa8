// The progress sheet on the fake backend: shown without a modal loop, under a modal sheet, and
// clicked.
#include "Corvanta/Frontend/Window/ProgressSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Sheets/SheetFixtures.h"
#include "Corvanta/Frontend/Window/ErrorSheet.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Test/TempDir.h"
#include "FixedTypeface.h"
#include "SheetScript.h"

namespace Corvanta::Frontend::Window {
namespace {

using Test::Event;
using Test::Key;
using Test::KeyEvent;
using Test::SheetWindow;

// The members are declared in the order they depend on each other: the sheet is built on the
// window's layer and the typeface, so both must come before it and outlive it.
class WindowProgressSheet : public ::testing::Test {
 protected:
  // Show takes its title and first message from these two tables, so they have to be filled before
  // a test calls it.
  void SetUp() override {
    Installer::InstallerProductData.Set("DisplayProductName", "Demo");
    Installer::InstallerLocalization.Set("PreparingToInstall", "Preparing");
  }
  // The engine and both tables are shared by the whole process. A stop request or a name left
  // behind would change the result of whichever test runs next.
  void TearDown() override {
    Installer::GetInstallerEngine().ClearStopRequest();
    Installer::InstallerProductData.ResetToDefaults();
    Installer::InstallerLocalization.ResetToDefaults();
  }
  // The button's frame is relative to the sheet while clicks are given in window coordinates, so
  // the sheet's corner is added to the middle of the button. The click is merely queued: nothing
  // reacts until Settle runs the loop.
  void ClickButton() {
    const RectI sheet = window.layer.SheetRect(progress.GetSheet());
    const RectI& b = progress.Button().Frame();
    window.Click({sheet.left + (b.left + b.right) / 2, sheet.top + (b.top + b.bottom) / 2});
  }
  // Runs the program's loop until the queued events are handled: its timer fires only once the
  // loop finds no event waiting.
  void Settle() {
    // The sheet is shown without a modal loop, so no one else passes events on to the layer;
    // without this handler the queued clicks and keys would reach no button.
    window.loop.SetEventHandler([this](const Event& event) { (void)window.layer.HandleEvent(event); });
    const int32_t timer = window.loop.AddTimer(1000, RunLoop::Mode::kDefault, [this] { window.loop.Stop(); });
    window.loop.Run();
    // Timers repeat, so one left in the loop would still be there to stop a later run.
    window.loop.RemoveTimer(timer);
  }

  SheetWindow window;
  FixedTypeface typeface;
  ProgressSheet progress{window.layer, typeface};
};

TEST_F(WindowProgressSheet, ShowReturnsAtOnceAndAnErrorSheetOverItAnswersAndLeavesItUp) {
  progress.Show("");
  EXPECT_TRUE(progress.IsUp());
  EXPECT_FALSE(window.layer.ModalIsUp());
  EXPECT_EQ(progress.Title().Text(), "Demo");
  EXPECT_EQ(progress.Message().Text(), "Preparing");
  EXPECT_EQ(progress.Page(), nullptr);

  ErrorSheet error(window.layer, [](const std::string&) {});
  const std::vector<Installer::InstallerStatus> results = {Installer::InstallerStatus::MakeError("Disk full")};
  // Show below blocks in its modal loop, so the checks made while both sheets are up have to be
  // queued beforehand. The step runs 150 ms into that loop, and its Escape is what lets Show
  // return 2.
  SheetScript script(window.loop, {[&] {
    ASSERT_NE(error.Current(), nullptr);
    EXPECT_EQ(window.layer.Top(), error.Current());
    EXPECT_TRUE(progress.IsUp());  // beneath
    window.backend.Inject(KeyEvent(Key::kEscape));  // the second button
  }});
  EXPECT_EQ(error.Show({&results, "The install failed.", "OK", "Retry"}), 2);
  EXPECT_TRUE(progress.IsUp());
  EXPECT_EQ(window.layer.Top(), &progress.GetSheet());
  EXPECT_FALSE(window.layer.ModalIsUp());
}

TEST_F(WindowProgressSheet, TheBarNeverMovesBackAndTheTitleSaysThePercent) {
  progress.Show("");
  // Each row builds on the ones before it, because the bar remembers its highest fraction. The
  // title rounds to the nearest percent: 0.306 gives 30.6 and so 31%. In the last row 0.3 is below
  // 0.306, and the whole update is dropped, the new patch name included.
  struct Step {
    float fraction;
    const char* patch;
    double value;
    const char* title;
  } steps[] = {
      {0.2f, "", 0.2, "20% - Demo"},
      {0.1f, "", 0.2, "20% - Demo"},  // smaller: ignored
      {0.3f, "", 0.3, "30% - Demo"},
      {0.306f, "Patch 1.2", 0.306, "31% - Demo - Patch 1.2"},
      {0.3f, "Patch 1.3", 0.306, "31% - Demo - Patch 1.2"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.fraction);
    progress.UpdateBar(step.fraction, step.patch);
    // The fraction is a float widened to a double, so 0.2f is not exactly 0.2 and an exact
    // comparison would fail.
    EXPECT_NEAR(progress.Bar().DoubleValue(), step.value, 1e-6);
    EXPECT_EQ(progress.Title().Text(), step.title);
  }
  progress.SetMessage("Copying files");
  EXPECT_EQ(progress.Message().Text(), "Copying files");
}

TEST_F(WindowProgressSheet, StopStopsTheEngineUntilItIsDisabled) {
  progress.Show("");
  // A click on the disabled button must leave the engine alone. The same click after EnableStop,
  // at the end, shows that the position was right and that the disabling made the difference.
  progress.DisableStop();
  ClickButton();
  Settle();
  EXPECT_FALSE(Installer::GetInstallerEngine().IsStopRequested());
  progress.EnableStop();
  window.backend.Inject(KeyEvent(Key::kReturn));  // Stop has no key
  Settle();
  EXPECT_FALSE(Installer::GetInstallerEngine().IsStopRequested());
  ClickButton();
  Settle();
  EXPECT_TRUE(Installer::GetInstallerEngine().IsStopRequested());
}

TEST_F(WindowProgressSheet, OkPressedTwiceSignalsOnce) {
  Lock::Event event;
  ASSERT_TRUE(event.Valid());
  progress.Show("");
  // From here the same button serves as OK: pressing it signals the event and no longer asks the
  // engine to stop, which the last check confirms.
  progress.WaitForOK(&event);
  EXPECT_TRUE(progress.Button().IsEnabled());
  window.backend.Inject(KeyEvent(Key::kReturn));  // OK takes Return
  Settle();
  // A wait of zero just polls. It also uses the signal up, so the second poll below can be true
  // only if the second press signalled again.
  EXPECT_TRUE(event.WaitMs(0));
  ClickButton();
  Settle();
  EXPECT_FALSE(event.WaitMs(0));  // not again
  EXPECT_FALSE(Installer::GetInstallerEngine().IsStopRequested());
}

TEST_F(WindowProgressSheet, APagePathShowsThePageFormAndItStaysTheSheetInUse) {
  Corvanta::Test::TempDir folder;
  // The script element adds no text to the layout: the single line holds the paragraph alone.
  const std::string page = folder.WriteFile("progress.html", "<p>While you wait</p><script>locale()</script>");
  progress.Show(page);
  ASSERT_NE(progress.Page(), nullptr);
  ASSERT_EQ(progress.Page()->Layout().lines.size(), 1u);
  EXPECT_EQ(progress.Page()->Layout().lines[0].pieces[0].text, "While you wait");
  EXPECT_EQ(progress.GetSheet().Size(), ProgressSheet::kPageSize);
  progress.UpdateBar(0.5f, "");
  EXPECT_EQ(progress.Title().Text(), "50% - Demo");
  // Hiding keeps the page, so it can still be read afterwards. It is the next Show that decides:
  // an empty path drops the page and puts the bar back from 0.5 to 0.
  progress.Hide();
  EXPECT_FALSE(progress.IsUp());
  EXPECT_NE(progress.Page(), nullptr);
  progress.Show("");
  EXPECT_EQ(progress.Page(), nullptr);
  EXPECT_EQ(progress.Bar().DoubleValue(), 0);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
