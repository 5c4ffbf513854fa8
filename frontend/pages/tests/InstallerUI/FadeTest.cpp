// Fades and the frame limiter.
#include <cmath>
#include <limits>

#include "Corvanta/Frontend/Resources/Clock.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// The opacity cases hand a widget and a time straight to GetFadeAlpha and need no clock. The later
// ones move the fixture's fake clock and check what Tick returns, which widgets it marks dirty and
// when ShouldDrawFrame lets a frame through.
class PagesFade : public PagesTest {};

// The fraction is cut off, not rounded: a quarter into a fade from 1 to 0 gives 0.75 * 255 =
// 191.25, hence 191, and a half gives 127. Values outside the range end at its limits: 2.0 gives
// 255 and -3 gives 0.
TEST_F(PagesFade, FadeAlphaTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float start, duration, from, to;
    // A loop's period is start plus duration, so the delay repeats too: with 1 and 2 it lasts 3
    // seconds, t = 5 counts as 2 and is the midpoint, and t = 3.5 counts as 0.5, before the fade
    // begins.
    bool loop;
    float t;
    uint8_t alpha;
  } cases[] = {
      {"defaults", INFINITY, INFINITY, 1.0f, 1.0f, false, 5.0f, 255},
      {"defaults looping", INFINITY, INFINITY, 1.0f, 1.0f, true, 5.0f, 255},
      {"before the fade", 1.0f, 2.0f, 0.0f, 1.0f, false, 0.5f, 0},
      {"at its start", 1.0f, 2.0f, 0.0f, 1.0f, false, 1.0f, 0},
      {"midpoint", 1.0f, 2.0f, 0.0f, 1.0f, false, 2.0f, 127},
      {"fading out", 0.0f, 4.0f, 1.0f, 0.0f, false, 1.0f, 191},
      {"at its end", 1.0f, 2.0f, 0.0f, 1.0f, false, 3.0f, 255},
      {"long after", 1.0f, 2.0f, 0.0f, 0.5f, false, 100.0f, 127},
      {"loop, second period midpoint", 1.0f, 2.0f, 0.0f, 1.0f, true, 5.0f, 127},
      {"loop, start of a period", 1.0f, 2.0f, 0.0f, 1.0f, true, 3.5f, 0},
      {"end 0", 0.0f, 0.0f, 0.0f, 0.0f, false, 1.0f, 255},
      {"fade to 2.0", 0.0f, 1.0f, 1.0f, 2.0f, false, 5.0f, 255},
      {"fade to 1e30", 0.0f, 1.0f, 1.0f, 1e30f, false, 5.0f, 255},
      {"fade from 1e30, midway", 0.0f, 2.0f, 1e30f, 0.0f, false, 1.0f, 255},
      {"fade to -3", 0.0f, 1.0f, 1.0f, -3.0f, false, 5.0f, 0},
      {"fade to nan", 0.0f, 1.0f, 1.0f, nan, false, 5.0f, 255},
      {"nan start", nan, 1.0f, 0.0f, 0.0f, false, 5.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Widget widget;
    widget.fade_start = c.start;
    widget.fade_duration = c.duration;
    widget.fade_from = c.from;
    widget.fade_to = c.to;
    widget.fade_loop = c.loop;
    EXPECT_EQ(ui.GetFadeAlpha(widget, c.t), c.alpha);
  }
}

TEST_F(PagesFade, OneProcessorAndTheCancelButtonKeepTheirOpacity) {
  auto fading = Make(WidgetType::kPageLink);
  fading->fade_start = 0.0f;
  fading->fade_duration = 1.0f;
  fading->fade_from = 0.0f;
  fading->fade_to = 0.0f;
  Widget* link = Add(std::move(fading));
  auto cancel = Make(WidgetType::kCancelInstall);
  cancel->fade_start = 0.0f;
  cancel->fade_duration = 1.0f;
  cancel->fade_from = 0.0f;
  cancel->fade_to = 0.0f;
  cancel->alpha = 200;
  Widget* cancelInstall = Add(std::move(cancel));
  EXPECT_EQ(ui.GetFadeAlpha(*link, 2.0f), 0);
  EXPECT_EQ(ui.GetFadeAlpha(*cancelInstall, 2.0f), 200);  // only HideWidget changes it
  // With one processor the fade is skipped: the same link at the same time, past its fade to 0,
  // now gives 255.
  ui.SetCpuCountForTesting(1);
  EXPECT_EQ(ui.GetFadeAlpha(*link, 2.0f), 255);
}

TEST_F(PagesFade, AFadingWidgetIsRedrawnAtEveryTick) {
  ui.SetCurrentPage("Fade.xml");
  auto fading = Make(WidgetType::kStaticText);
  fading->fade_start = 0.0f;
  fading->fade_duration = 1.0f;
  fading->fade_from = 0.0f;
  Widget* text = Add(std::move(fading));
  text->alpha = 0;  // the composition stores what it drew
  // Halfway through the fade the opacity differs from the stored 0, and that difference makes the
  // tick mark the widget dirty.
  clock.AdvanceMs(500);
  ClearDirty();
  EXPECT_TRUE(ui.Tick());
  EXPECT_TRUE(text->dirty);
  // Done by hand in place of a composition; without it the second tick would still find a
  // difference.
  text->alpha = ui.GetFadeAlpha(*text, ui.PageTime());
  ClearDirty();
  EXPECT_TRUE(ui.Tick());
  EXPECT_FALSE(text->dirty);  // no time passed: the same opacity
}

TEST_F(PagesFade, FrameIntervalsByProcessorCount) {
  struct Case {
    uint32_t processors;
    uint64_t intervalMs;
  } cases[] = {{1, 200}, {2, 100}, {3, 66}, {5, 66}, {6, 33}, {16, 33}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.processors);
    InstallerUI runtime;
    runtime.SetCpuCountForTesting(c.processors);
    // A frame let through writes the current time here; a refused one leaves it, or the call one
    // millisecond later could not succeed. With 3 processors 65 ms is refused and 66 ms allowed.
    uint64_t last = 0;
    ASSERT_TRUE(runtime.ShouldDrawFrame(last));
    EXPECT_EQ(last, NowMs());
    clock.AdvanceMs(c.intervalMs - 1);
    EXPECT_FALSE(runtime.ShouldDrawFrame(last));
    clock.AdvanceMs(1);
    EXPECT_TRUE(runtime.ShouldDrawFrame(last));
    EXPECT_EQ(last, NowMs());
  }
}

TEST_F(PagesFade, WhileJobsRunTheTickAnimatesAtTheFrameRate) {
  ui.SetCurrentPage("Installing.xml");
  Installer::InstallerProductData.Set("ProgressBarInMainWindow", "1");
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  engine.SetBusy(true);
  engine.SetJobsRunning(true);
  ui.SetCpuCountForTesting(2);  // 10 frames a second
  EXPECT_TRUE(ui.Tick());
  // Half the 100 ms interval of two processors. The refused tick does not restart the wait, so the
  // next 50 ms complete it.
  clock.AdvanceMs(50);
  EXPECT_FALSE(ui.Tick());
  clock.AdvanceMs(50);
  EXPECT_TRUE(ui.Tick());
  // Progress in the sheet: the page is not animated at all.
  Installer::InstallerProductData.Clear();
  engine.SetJobsRunning(false);
  // Far longer than the interval, so the refusal below cannot come from the frame limiter.
  clock.AdvanceMs(500);
  EXPECT_FALSE(ui.Tick());
  engine.SetBusy(false);
  EXPECT_TRUE(ui.Tick());
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
