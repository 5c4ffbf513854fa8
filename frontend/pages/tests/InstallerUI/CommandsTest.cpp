// What commands and the view ask of the runtime: the licence sheet and the stop question, the
// reload, bound texts, the movies of the sound system, animation steps and texts set by the engine.
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

using Installer::InstallerStatus;

class LicenceFile final : public Installer::DataFileLocator {
 public:
  // Failure travels through the status argument: Merge puts the error there, and the returned path
  // is empty.
  std::string ResolveDataPath(const char*, InstallerStatus& status, bool) override {
    if (!found) {
      status.Merge(InstallerStatus::MakeError("no licence"));
      return "";
    }
    return "/data/EULA.html";
  }
  bool found = true;
};

// Answers the licence sheet with its first button and notes the pending count while it is up.
class SheetBridge final : public Installer::Bridge {
 public:
  explicit SheetBridge(InstallerUI& ui) : ui_(ui) {}
  // The count is read before the callback runs, because the command is over by the time ShowEULA
  // returns. Calling back at once, without a second thread, keeps the whole exchange inside
  // ShowEULA.
  void ShowRtfSheet(const char*, const char*, const char*, Installer::RtfSheetCallback callback, bool) override {
    pendingWhileUp = ui_.PendingCommands();
    callback(1);
  }
  // Stays -1 if no sheet was ever shown, which cannot be mistaken for a count.
  int32_t pendingWhileUp = -1;

 private:
  InstallerUI& ui_;
};

class PagesCommands : public PagesTest {
 protected:
  PagesCommands() {
    Installer::SetDataFileLocator(&licence);
    // As if the UI data were unpacked: the sheet starts no unpack thread.
    Installer::GetInstallerEngine().SetUnpackState(Installer::EngineService::kUnpackFinished);
  }
  // The locator points at a member. This body runs before members are destroyed, so the global
  // pointer is gone while licence still exists.
  ~PagesCommands() override {
    Installer::GetInstallerEngine().SetUnpackState(0);
    Installer::SetDataFileLocator(nullptr);
  }
  LicenceFile licence;
};

TEST_F(PagesCommands, TheLicenceSheetHoldsACommandWhileItIsUp) {
  SheetBridge sheets(ui);
  // This bridge is local to the test, so the fixture's own one has to be put back before the test
  // ends.
  Installer::SetBridge(&sheets);
  EXPECT_EQ(ui.ShowEULA("InstallerInfo.xml").level, InstallerStatus::kSuccess);
  EXPECT_EQ(sheets.pendingWhileUp, 1);
  EXPECT_EQ(ui.PendingCommands(), 0);
  EXPECT_TRUE(Installer::GetInstallerEngine().IsEULAAgreed());
  EXPECT_EQ(ui.EulaNextPage(), "InstallerInfo.xml");  // kept; nothing shows it

  licence.found = false;
  // Without a licence file no command may stay pending, and the next page is emptied: neither
  // InstallerInfo.xml from the first call nor Other.xml is left.
  EXPECT_EQ(ui.ShowEULA("Other.xml").level, InstallerStatus::kError);
  EXPECT_EQ(ui.PendingCommands(), 0);
  EXPECT_EQ(ui.EulaNextPage(), "");
  Installer::SetBridge(&bridge);
  // The agreement is kept by the global engine and would otherwise reach later tests.
  Installer::GetInstallerEngine().SetEULAAgreed(false);
}

TEST_F(PagesCommands, TheStopQuestion) {
  Installer::InstallerLocalization.Set("CancelWarning", "Stop now?");
  Installer::InstallerLocalization.Set("CancelInstall", "Cancel installation");
  Installer::InstallerLocalization.Set("Stop", "Stop");
  Installer::InstallerLocalization.Set("Resume", "Resume");
  bridge.ScriptErrorSheets({1, 2});
  EXPECT_EQ(ui.ShowCancelDialog(), 1);
  EXPECT_EQ(ui.ShowCancelDialog(), 2);
  const auto asked = bridge.Calls("ShowErrorSheet");
  ASSERT_EQ(asked.size(), 2u);
  // The recorded order is heading, first button, second button, message. ReloadingThePage relies
  // on it when it reads texts[2] and texts[3].
  EXPECT_EQ(asked[0].texts, (std::vector<std::string>{"Cancel installation", "Stop", "Resume", "Stop now?"}));
  Installer::GetInstallerEngine().SetErrorSheetOpen(true);
  // 0 is neither button: with an error sheet already open, no second one is shown and the count
  // stays at 2.
  EXPECT_EQ(ui.ShowCancelDialog(), 0);
  EXPECT_EQ(CountOf("ShowErrorSheet"), 2u);
}

// Puts the page name into its error, so the sheet's text proves which page the reload asked for.
InstallerStatus FailingParse(InstallerUI&, const char* page) {
  return InstallerStatus::MakeError(std::string("Broken ") + page);
}

TEST_F(PagesCommands, ReloadingThePage) {
  Add(WidgetType::kPageLink, {0, 0}, Picture());
  ui.SetCurrentPage("MainPage.xml");
  ui.ReloadPage();  // no parser yet: the page stands, empty
  EXPECT_TRUE(ui.Widgets().empty());
  EXPECT_EQ(ui.CurrentPage(), "MainPage.xml");
  EXPECT_EQ(CountOf("ShowErrorSheet"), 0u);
  PageHooks hooks;
  hooks.parsePageFile = FailingParse;
  SetPageHooks(hooks);
  ui.ReloadPage();
  const auto sheets = bridge.Calls("ShowErrorSheet");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].texts[3], "Broken MainPage.xml");
  EXPECT_EQ(sheets[0].texts[2], "");
}

TEST_F(PagesCommands, BoundTextsAreRenewed) {
  Installer::InstallerLocalization.Set("FreeSpace", "12 GB");
  auto bound = Make(WidgetType::kStaticText);
  // The bare key, without braces. The label is left unset, so "12 GB" can only come from the
  // lookup.
  bound->bound_symbol = "FreeSpace";
  Widget* text = Add(std::move(bound));
  auto link = Make(WidgetType::kPageLink);
  link->bound_symbol = "FreeSpace";
  link->label = "Next";
  Widget* other = Add(std::move(link));
  ClearDirty();
  ui.RefreshBoundTexts();
  EXPECT_EQ(text->label, "12 GB");
  EXPECT_TRUE(text->dirty);
  EXPECT_EQ(other->label, "Next");  // only static texts
}

TEST_F(PagesCommands, TheSoundSystemMutesTheSlideshowsTextPicturesAndThePagesMovies) {
  FakeImage* slide = Picture();
  FakeImage* text = Picture();
  auto show = Make(WidgetType::kSlideshow, {0, 0}, slide);
  show->slides = {slide};
  show->image_text = text;
  show->slide_texts[slide] = text;
  Widget* slideshow = Add(std::move(show));
  Add(WidgetType::kSlideText, {0, 50});
  auto sound = Make(WidgetType::kSystemButton, {100, 0}, Picture());
  sound->command = kCommandToggleSound;
  Widget* button = Add(std::move(sound));
  FakeImage* trailer = Picture();
  Add(WidgetType::kMovie, {0, 100}, trailer);
  ui.SetCurrentPage("Installing.xml");
  ui.PauseMovies();
  EXPECT_TRUE(text->muted);
  EXPECT_TRUE(trailer->muted);
  // Shown again at once, as the hovered widget (the next hover corrects that).
  EXPECT_EQ(button->interaction_state, kInteractionOver);
  EXPECT_TRUE(button->dirty);
  ui.ResumeMovies();
  EXPECT_FALSE(text->muted);
  EXPECT_FALSE(trailer->muted);
  // The count of 1 on each picture also shows that pausing and resuming only muted them. The slide
  // and the text picture that belongs to it stop together.
  ui.StopSlideshowMovie();
  EXPECT_EQ(slide->stops, 1);
  EXPECT_EQ(text->stops, 1);
  (void)slideshow;
}

TEST_F(PagesCommands, AnimationEndsOnLoadPicturesAndStopsTheSlideshowOnAStop) {
  auto made = Make(WidgetType::kPageLink, {0, 0}, Picture());
  FakeImage* onload = Picture({20, 20});
  made->image_onload = onload;
  Widget* link = Add(std::move(made));
  ASSERT_EQ(link->state, kStateOnLoad);
  FakeImage* moving = Picture();
  Widget* movie = Add(WidgetType::kMovie, {100, 0}, moving);
  FakeImage* slide = Picture();
  auto show = Make(WidgetType::kSlideshow, {200, 0}, slide);
  show->slides = {slide};
  Add(std::move(show));
  ui.SetCurrentPage("Page.xml");

  // Makes the fake picture report a new frame, which AnimateWidgets turns into a redraw of the
  // movie widget.
  moving->updates = true;
  ClearDirty();
  ui.AnimateWidgets();
  EXPECT_EQ(link->state, kStateOnLoad);  // not finished yet
  EXPECT_TRUE(movie->dirty);
  // The on-load picture ends only when it reports itself finished; the next AnimateWidgets then
  // moves the link to its normal state and picture.
  onload->finished = true;
  ui.AnimateWidgets();
  EXPECT_EQ(link->state, kStateNormal);
  EXPECT_EQ(link->current_image, link->image);
  EXPECT_EQ(slide->stops, 0);
  Installer::GetInstallerEngine().Stop();
  bridge.RunPosted();  // the stop's progress call
  ui.AnimateWidgets();
  EXPECT_GE(slide->stops, 1);
}

// A right-aligned text keeps its right edge and moves its left one: if a new label measures 40
// wide, it starts at 300 - 40 = 260. Calls that come too soon are dropped, not stored for later,
// unless they are forced.
TEST_F(PagesCommands, TextsSetByTheEngineAreThrottledAndLaidOutAgain) {
  auto made = Make(WidgetType::kPercentText, {300, 10});
  made->align = kAlignRight;
  made->label = "1%";
  const Vector2I before = GetTextExtent(nullptr, "1%", 16.0f);
  // Where the parser puts a right-aligned text: ending at x = 300.
  made->position.x = made->text_offset.x = 300 - before.x;
  // The order is top, left, bottom, right.
  made->bounds = {10, 300 - before.x, 10 + before.y, 300};
  Widget* percent = Add(std::move(made));
  ui.SetWidgetText(percent, "100%", "", false);
  EXPECT_EQ(percent->label, "100%");
  const Vector2I after = GetTextExtent(nullptr, "100%", 16.0f);
  EXPECT_EQ(percent->bounds.right, 300);  // the right edge stays
  EXPECT_EQ(percent->bounds.left, 300 - after.x);
  EXPECT_EQ(percent->text_offset.x, 300 - after.x);
  EXPECT_EQ(percent->draw_rect, percent->bounds);
  clock.AdvanceMs(50);
  ui.SetWidgetText(percent, "5%", "", false);  // within 100 ms: skipped
  EXPECT_EQ(percent->label, "100%");
  ui.SetWidgetText(percent, "6%", "", true);  // forced
  EXPECT_EQ(percent->label, "6%");
  clock.AdvanceMs(100);
  ui.SetWidgetText(percent, "Data.vrk", "{Copying%s}", false);
  Installer::InstallerLocalization.Set("Copying%s", "Copying %s");
  clock.AdvanceMs(100);
  ui.SetWidgetText(percent, "Data.vrk", "{Copying%s}", false);
  // The braces name a localised format, here "Copying %s", and the text argument fills its %s.
  EXPECT_EQ(percent->label, "Copying Data.vrk");
  EXPECT_EQ(percent->bounds.right, 300);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
