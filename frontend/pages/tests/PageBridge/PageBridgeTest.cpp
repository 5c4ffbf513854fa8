// The page bridge over the recording bridge: page calls reach the runtime, everything else the
// inner bridge, progress both; and the engine's progress display lands on the page.
#include <functional>
#include <optional>
#include <string>

#include "Corvanta/Frontend/Pages/PageBridge.h"
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/State/InstallProgress.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

using Installer::InstallerStatus;

void NoThread(void*) {}
void NoFolder(const char*, const char*, bool) {}
void NoAnswer(int32_t) {}

class PagesPageBridge : public PagesTest {
 protected:
  PagesPageBridge() : pages(ui, bridge) {}
  PageBridge pages;
};

TEST_F(PagesPageBridge, EveryOtherCallReachesTheInnerBridge) {
  struct Case {
    const char* name;
    std::function<void(Installer::Bridge&)> call;
  } cases[] = {
      {"RunOnMainThread", [](Installer::Bridge& b) { b.RunOnMainThread(NoThread, nullptr, true); }},
      {"BeginThread", [](Installer::Bridge& b) { b.BeginThread(NoThread, nullptr); }},
      {"ShowErrorSheet", [](Installer::Bridge& b) { (void)b.ShowErrorSheet({}, "Heading", "OK", nullptr); }},
      {"CancelErrorDialog", [](Installer::Bridge& b) { b.CancelErrorDialog(); }},
      {"RequestCD", [](Installer::Bridge& b) { (void)b.RequestCD("Disc 2", "", "Disc 2"); }},
      {"ShowPathSheet", [](Installer::Bridge& b) { b.ShowPathSheet("/opt", "Game", "Game", 1, 0, NoFolder); }},
      {"ShowRtfSheet", [](Installer::Bridge& b) { b.ShowRtfSheet("EULA.html", "Agree", "No", NoAnswer, true); }},
      {"ProgressSheetShow", [](Installer::Bridge& b) { b.ProgressSheetShow("Installing"); }},
      {"ProgressSheetUpdateBar", [](Installer::Bridge& b) { b.ProgressSheetUpdateBar(0.5f, ""); }},
      {"ProgressSheetSetMessage", [](Installer::Bridge& b) { b.ProgressSheetSetMessage("Copying"); }},
      {"ProgressSheetDisableStop", [](Installer::Bridge& b) { b.ProgressSheetDisableStop(); }},
      {"ProgressSheetHide", [](Installer::Bridge& b) { b.ProgressSheetHide(); }},
      {"localizeMenus", [](Installer::Bridge& b) { b.localizeMenus(); }},
      {"SoundPlayNamed", [](Installer::Bridge& b) { (void)b.SoundPlayNamed("Audio\\Eula.wav", false, 40); }},
      {"SoundPlayFile", [](Installer::Bridge& b) { b.SoundPlayFile("Music.ogg", false, true, 0, 0, 0, 0, 0, 80, 0); }},
      {"SoundStopFile", [](Installer::Bridge& b) { b.SoundStopFile("Music.ogg"); }},
      {"SoundPauseAll", [](Installer::Bridge& b) { b.SoundPauseAll(); }},
      {"SoundResumeAll", [](Installer::Bridge& b) { b.SoundResumeAll(false); }},
      {"SoundToggleMute", [](Installer::Bridge& b) { b.SoundToggleMute(); }},
      {"SoundIsMuted", [](Installer::Bridge& b) { (void)b.SoundIsMuted(); }},
      {"SoundShutdown", [](Installer::Bridge& b) { b.SoundShutdown(); }},
      {"NotifyInstallFinished", [](Installer::Bridge& b) { b.NotifyInstallFinished("Done", "Installed"); }},
      {"RequestQuit", [](Installer::Bridge& b) { b.RequestQuit(); }},
      {"IsAlreadyRunning", [](Installer::Bridge& b) { (void)b.IsAlreadyRunning(); }},
      {"LoadPage", [](Installer::Bridge& b) { (void)b.LoadPage("Welcome.xml"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.ClearCalls();
    c.call(pages);
    const auto calls = bridge.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, c.name);
  }
}

Installer::InstallerStatus LoadIntoRuntime(InstallerUI& ui, const char* page) {
  ui.ClearPage();
  ui.SetCurrentPage(page);
  return {};
}

TEST_F(PagesPageBridge, PageCallsReachTheRuntime) {
  Widget* percent = Add(WidgetType::kPercentText);
  Widget* text = Add(WidgetType::kProgressText);
  Widget* text2 = Add(WidgetType::kProgressTextReplacement);
  auto cancel = Make(WidgetType::kCancelInstall, {0, 100}, Picture());
  cancel->redirectAfterInstall = false;
  Widget* cancelInstall = Add(std::move(cancel));
  auto slideshow = Make(WidgetType::kSlideshow, {0, 200}, Picture());
  FakeImage* slide = Picture();
  FakeImage* slideText = Picture();
  slideshow->image_text = slideText;
  Widget* show = Add(std::move(slideshow));
  show->current_image = slide;
  auto installing = Make(WidgetType::kInstallingText);
  installing->image_conditional = Picture();
  Widget* installingText = Add(std::move(installing));

  EXPECT_EQ(pages.GetPercentTextWidget(0), percent);
  EXPECT_EQ(pages.GetPercentTextWidget(1), nullptr);
  EXPECT_EQ(pages.GetProgressTextWidget(0), text);
  EXPECT_EQ(pages.GetProgressTextWidget(1), text2);
  EXPECT_EQ(pages.GetCancelInstallWidget(), cancelInstall);
  EXPECT_EQ(pages.GetSlideshowWidget(), show);
  EXPECT_FALSE(pages.IsRedirectAfterInstall());
  pages.SetBusy(true);
  EXPECT_EQ(installingText->state, kStateBusy);
  pages.UpdateWidgetStates(0, 0, cancelInstall, false);
  EXPECT_EQ(cancelInstall->interaction_state, kInteractionOver);
  pages.HideWidget(cancelInstall);
  EXPECT_EQ(cancelInstall->alpha, 0);
  Installer::Widget stranger;  // not the runtime's: ignored
  pages.HideWidget(&stranger);
  pages.SetWidgetText(&stranger, "x", "", true);
  pages.UpdateWidgetStates(0, 0, &stranger, false);
  ui.BeginPendingCommand();
  ui.BeginPendingCommand();
  pages.FolderAccepted();
  EXPECT_EQ(ui.PendingCommands(), 1);
  pages.EndPendingCommand();
  pages.EndPendingCommand();
  EXPECT_EQ(ui.PendingCommands(), 0);
  pages.StopSlideshowMovie();
  EXPECT_EQ(slide->stops, 1);
  EXPECT_EQ(slideText->stops, 1);
  Lock::Event answered;
  ASSERT_TRUE(ui.RequestPage("Later.xml", &answered));
  pages.ProcessPageRequests(true);
  EXPECT_TRUE(answered.WaitMs(0));
  pages.ClearFonts();
  pages.ClearImages();
  pages.ClearFiles();
  pages.ClearPage();
  EXPECT_TRUE(ui.Widgets().empty());
  // None of it reached the inner bridge; the hover sound is the runtime's own call.
  std::vector<std::string> names;
  for (const auto& call : bridge.Calls()) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"SoundPlayNamed"}));
  bridge.ClearCalls();

  // With the parser's hook, pages load into the runtime.
  PageHooks hooks;
  hooks.loadPage = LoadIntoRuntime;
  SetPageHooks(hooks);
  EXPECT_EQ(pages.LoadPage("Installing.xml").level, InstallerStatus::kSuccess);
  EXPECT_EQ(ui.CurrentPage(), "Installing.xml");
  EXPECT_TRUE(bridge.Calls().empty());
}

TEST_F(PagesPageBridge, ProgressReachesTheRuntimeAndTheInnerBridge) {
  bridge.SetPageHas(RecordingBridge::Role::kProgressText, true);
  Widget* bar = Add(WidgetType::kProgressBar, {0, 0}, Picture({200, 10}));
  Widget* bar2 = Add(WidgetType::kProgressBarReplacement, {0, 20}, Picture({200, 10}));
  Widget* text = Add(WidgetType::kProgressText, {0, 40});
  Widget* percent = Add(WidgetType::kPercentText, {0, 60});

  pages.SetProgressValue(0.25f, 0);
  pages.SetProgressValue(0.75f, 1);
  EXPECT_EQ(bar->progress_value, 0.25f);
  EXPECT_EQ(bar2->progress_value, 0.75f);
  auto values = bridge.Calls("SetProgressValue");
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].number, 0);
  EXPECT_FLOAT_EQ(float(values[0].value), 0.25f);

  pages.SetWidgetText(text, "Data.vrk", "Copying %s", true);
  pages.SetWidgetText(percent, "25%", "", true);
  EXPECT_EQ(text->label, "Copying Data.vrk");
  EXPECT_EQ(percent->label, "25%");
  const auto texts = bridge.Calls("SetWidgetText");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].texts, (std::vector<std::string>{"progress_text", "Data.vrk", "Copying %s"}));
  EXPECT_TRUE(texts[0].flag);
}

// The engine's folder sheet over the page bridge: one opened by a page's command gives the
// command back however it closes; the automatic install's leaves the count alone.
TEST_F(PagesPageBridge, APagesFolderSheetEndsItsCommandHoweverItCloses) {
  Installer::SetBridge(&pages);
  struct Case {
    const char* name;
    std::optional<std::string> answer;
  } cases[] = {
      {"cancelled", std::nullopt},
      {"rejected", std::string("/usr/share/Gravok")},
      {"accepted", temp.Path() + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installer::GetInstallerEngine().ClearStopRequest();
    bridge.ScriptFolders({c.answer, c.answer});
    ui.BeginPendingCommand();  // as choose_folder does before it opens the sheet
    Installer::ChooseInstallFolder(true);
    EXPECT_EQ(ui.PendingCommands(), 0);
    ui.BeginPendingCommand();  // a command that waits on something else
    Installer::ChooseInstallFolder(false);
    EXPECT_EQ(ui.PendingCommands(), 1);
    ui.EndPendingCommand();
  }
  Installer::SetBridge(&bridge);
}

TEST_F(PagesPageBridge, TheEnginesProgressDisplayLandsOnThePage) {
  Installer::SetBridge(&pages);
  Installer::InstallerProductData.Set("ProgressBarInMainWindow", "1");
  Widget* bar = Add(WidgetType::kProgressBar, {0, 0}, Picture({200, 10}));
  Widget* text = Add(WidgetType::kProgressText, {0, 40});
  Widget* percent = Add(WidgetType::kPercentText, {0, 60});
  auto installing = Make(WidgetType::kInstallingText, {0, 80}, Picture());
  installing->image_conditional = Picture();
  Widget* installingText = Add(std::move(installing));
  Widget* cancel = Add(WidgetType::kCancelInstall, {0, 100}, Picture());
  ui.SetBusy(true);

  Installer::InstallProgress::SetPercent(0.42f);
  EXPECT_FLOAT_EQ(bar->progress_value, 0.42f);
  EXPECT_FLOAT_EQ(percent->value, 0.42f);
  EXPECT_EQ(percent->label, "42%");
  EXPECT_EQ(installingText->state, kStateNormal);

  Installer::InstallProgress::PostStatus("Sounds.vrk", "Copying %s", true);
  Installer::InstallProgress::DisableStop();
  Installer::PostProgressUpdate(0.5f);
  EXPECT_EQ(bridge.RunPosted(), 3u);
  EXPECT_EQ(text->label, "Copying Sounds.vrk");
  EXPECT_EQ(cancel->alpha, 0);
  EXPECT_FLOAT_EQ(bar->progress_value, 0.5f);
  EXPECT_EQ(percent->label, "50%");
  Installer::SetBridge(&bridge);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
