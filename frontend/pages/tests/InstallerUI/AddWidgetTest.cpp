// Adding widgets: the first state, the roles, and the engine's progress calls on them.
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Checks what adding a widget does to a page: the state it starts in, the roles the page hands out
// by type, the sounds it queues, and how progress, busy and hide calls then reach it. Tests that
// need special fields build the widget with Make, fill it in while they still own it, and pass
// ownership on through Add, keeping the raw pointer it returns. That pointer is good only until
// ui.ClearPage, which also empties the roles. Queued sounds outlive the page and leave with the
// next Tick.
class PagesAddWidget : public PagesTest {};

// The rows pin which rule wins. A folder problem beats the on-load picture (third row: disabled,
// although onload is true), NoCheckDiskSpace in the data switches the folder check off, alone or
// in a comma list, and a selected check box starts selected even when it has an on-load picture.
// Only the begin_install rows react to the folder.
TEST_F(PagesAddWidget, FirstStateTable) {
  struct Case {
    const char* name;
    WidgetType type;
    const char* data;
    bool onload;
    bool selected;
    bool folderProblem;
    uint32_t state;
    uint32_t interaction;
  } cases[] = {
      {"begin_install", WidgetType::kBeginInstall, "", false, false, false, kStateNormal, kInteractionNormal},
      {"begin_install with on-load picture", WidgetType::kBeginInstall, "", true, false, false, kStateOnLoad,
       kInteractionNormal},
      {"begin_install, folder problem", WidgetType::kBeginInstall, "", true, false, true, kStateDisabled,
       kInteractionDisabled},
      {"begin_install NoCheckDiskSpace, folder problem", WidgetType::kBeginInstall, "A,NoCheckDiskSpace", false,
       false, true, kStateNormal, kInteractionNormal},
      {"begin_install NoCheckDiskSpace with on-load picture", WidgetType::kBeginInstall, "NoCheckDiskSpace", true,
       false, true, kStateOnLoad, kInteractionNormal},
      {"selected check box", WidgetType::kCheckBox, "", true, true, false, kStateSelected, kInteractionNormal},
      {"check box", WidgetType::kCheckBox, "", true, false, false, kStateOnLoad, kInteractionNormal},
      {"page link with on-load picture", WidgetType::kPageLink, "", true, false, false, kStateOnLoad,
       kInteractionNormal},
      {"static text", WidgetType::kStaticText, "", false, false, true, kStateNormal, kInteractionNormal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // More than any disk holds: the folder check answers "not enough space".
    if (c.folderProblem) Installer::InstallerProductData.Set("RequiredSpace", "18000000000000000000");
    // Every field the state depends on is set before Add, because the state under test is the one
    // the widget has when Add returns.
    auto widget = Make(c.type, {0, 0}, Picture());
    widget->data = c.data;
    widget->selected = c.selected;
    widget->color = 0xFF112233;
    if (c.onload) widget->image_onload = Picture();
    Widget* added = Add(std::move(widget));
    EXPECT_EQ(added->state, c.state);
    EXPECT_EQ(added->interaction_state, c.interaction);
    // The row sets only color, so this value can only have been copied into text_color on the way
    // in.
    EXPECT_EQ(added->text_color, 0xFF112233u);
    EXPECT_TRUE(added->dirty);
    ui.ClearPage();
    // Product data is global. Without this, the RequiredSpace of the last begin_install row would
    // still be there for the selected check box after it, whose folderProblem is false.
    Installer::InstallerProductData.Clear();
  }
}

// Slot 0 belongs to the plain type and slot 1 to its replacement type, so a replacement bar never
// takes the role from a plain one. Within one slot the widget added last wins.
TEST_F(PagesAddWidget, RolesNameTheLastWidgetOfTheirType) {
  Widget* firstBar = Add(WidgetType::kProgressBar);
  Widget* secondBar = Add(WidgetType::kProgressBar);
  Widget* replacementBar = Add(WidgetType::kProgressBarReplacement);
  Widget* text = Add(WidgetType::kProgressText);
  Widget* text2 = Add(WidgetType::kProgressTextReplacement);
  Widget* percent = Add(WidgetType::kPercentText);
  Widget* percent2 = Add(WidgetType::kPercentTextReplacement);
  auto cancel = Make(WidgetType::kCancelInstall);
  // Must be false before Add, since the page takes its own flag from the cancel widget there;
  // IsRedirectAfterInstall reads that copy further down.
  cancel->redirectAfterInstall = false;
  Widget* cancelInstall = Add(std::move(cancel));
  Widget* show = Add(WidgetType::kSlideshow);
  Widget* slideText = Add(WidgetType::kSlideText);
  Widget* installing = Add(WidgetType::kInstallingText);
  Widget* xofn = Add(WidgetType::kXofnText);
  auto close = Make(WidgetType::kSystemButton);
  // Both buttons are of type kSystemButton; the command alone decides whether one becomes the
  // close button or the sound toggle.
  close->command = kCommandClose;
  Widget* closeButton = Add(std::move(close));
  auto sound = Make(WidgetType::kSystemButton);
  sound->command = kCommandToggleSound;
  Widget* soundButton = Add(std::move(sound));

  EXPECT_EQ(ui.GetProgressBarWidget(0), secondBar);
  EXPECT_EQ(ui.GetProgressBarWidget(1), replacementBar);
  EXPECT_EQ(ui.GetProgressTextWidget(0), text);
  EXPECT_EQ(ui.GetProgressTextWidget(1), text2);
  EXPECT_EQ(ui.GetProgressTextWidget(2), nullptr);
  EXPECT_EQ(ui.GetPercentTextWidget(0), percent);
  EXPECT_EQ(ui.GetPercentTextWidget(1), percent2);
  EXPECT_EQ(ui.GetCancelInstallWidget(), cancelInstall);
  EXPECT_FALSE(ui.IsRedirectAfterInstall());
  EXPECT_EQ(ui.GetSlideshowWidget(), show);
  EXPECT_EQ(ui.GetSlideTextWidget(), slideText);
  EXPECT_EQ(ui.GetInstallingTextWidget(), installing);
  EXPECT_EQ(ui.GetXofnTextWidget(), xofn);
  EXPECT_EQ(ui.GetCloseButtonWidget(), closeButton);
  EXPECT_EQ(ui.GetSoundToggleButtonWidget(), soundButton);

  // The earlier bar is never updated.
  ui.SetProgressValue(0.5f, 0);
  EXPECT_EQ(secondBar->progress_value, 0.5f);
  EXPECT_EQ(firstBar->progress_value, 0.0f);

  ui.ClearPage();
  // The widgets are gone after ClearPage, so a role that still pointed at one would dangle.
  EXPECT_EQ(ui.GetProgressBarWidget(0), nullptr);
  EXPECT_EQ(ui.GetCancelInstallWidget(), nullptr);
  EXPECT_EQ(ui.GetSlideshowWidget(), nullptr);
  EXPECT_EQ(ui.GetSoundToggleButtonWidget(), nullptr);
  EXPECT_FALSE(ui.IsRedirectAfterInstall());  // copied from the page, kept until the next one says
}

TEST_F(PagesAddWidget, SoundWidgetsAreQueuedWithTheirParameters) {
  auto play = Make(WidgetType::kSoundPlay);
  play->file = "/data/Music.ogg";
  play->loop = true;
  play->play_global = true;
  // The numbers 1 to 7 are all different, so two parameters swapped on their way into the queue
  // show up in the comparison below.
  play->fadein_delay = 1;
  play->fadeout_delay = 2;
  play->start_volume = 3;
  play->volume = 4;
  play->end_volume = 5;
  play->fadein_duration = 6;
  play->fadeout_duration = 7;
  Add(std::move(play));
  auto stop = Make(WidgetType::kSoundStop);
  stop->file = "/data/Other.ogg";
  Add(std::move(stop));
  ASSERT_EQ(ui.SoundQueue().size(), 2u);
  const QueuedSound& first = ui.SoundQueue()[0];
  EXPECT_EQ(first.kind, QueuedSound::kPlay);
  EXPECT_EQ(first.file, "/data/Music.ogg");
  EXPECT_TRUE(first.loop);
  EXPECT_TRUE(first.play_global);
  EXPECT_EQ((std::vector<int32_t>{first.fadein_delay, first.fadeout_delay, first.start_volume, first.volume,
                                  first.end_volume, first.fadein_duration, first.fadeout_duration}),
            (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ui.SoundQueue()[1].kind, QueuedSound::kStop);
  ui.ClearPage();
  EXPECT_EQ(ui.SoundQueue().size(), 2u);  // the queue outlives the page until the next tick

  // The next tick plays and stops them in order, each once, with the sound system's argument order.
  EXPECT_TRUE(ui.Tick());
  EXPECT_TRUE(ui.SoundQueue().empty());
  // A tick may make other bridge calls too; only names that begin with "Sound" are kept, in call
  // order.
  std::vector<std::string> names;
  for (const auto& call : bridge.Calls())
    if (call.name.rfind("Sound", 0) == 0) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::string>{"SoundPlayFile", "SoundStopFile"}));
  // The three ones are loop, play_global and fadein_delay. Then come fadein_duration 6,
  // fadeout_delay 2 and fadeout_duration 7, and last the start, normal and end volumes 3, 4 and 5.
  // The order therefore differs from that of the queue's fields.
  EXPECT_EQ(bridge.Calls("SoundPlayFile")[0].texts,
            (std::vector<std::string>{"/data/Music.ogg", "1", "1", "1", "6", "2", "7", "3", "4", "5"}));
  EXPECT_EQ(bridge.Calls("SoundStopFile")[0].texts, std::vector<std::string>{"/data/Other.ogg"});
  bridge.ClearCalls();
  (void)ui.Tick();
  EXPECT_TRUE(bridge.Calls("SoundPlayFile").empty());
}

// Against a stored 0.5, a fraction of 0.25 or another 0.5 changes nothing and asks for no redraw;
// 0.75 is stored and marks the bar dirty.
TEST_F(PagesAddWidget, ProgressFractionNeverMovesBack) {
  Widget* bar = Add(WidgetType::kProgressBar, {0, 0}, Picture({100, 10}));
  struct Step {
    float fraction;
    float stored;
    bool redrawn;
  } steps[] = {{0.5f, 0.5f, true}, {0.25f, 0.5f, false}, {0.5f, 0.5f, false}, {0.75f, 0.75f, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.fraction);
    // Add and each accepted step leave the bar dirty, so the mark is cleared first or the steps
    // that expect no redraw would fail.
    ClearDirty();
    ui.SetProgressFraction(step.fraction, 0);
    EXPECT_EQ(bar->progress_fraction, step.stored);
    EXPECT_EQ(bar->dirty, step.redrawn);
  }
  ui.SetProgressFraction(0.9f, 1);  // no replacement bar: nothing
  EXPECT_EQ(bar->progress_fraction, 0.75f);
}

TEST_F(PagesAddWidget, BusyTextAndHiddenWidgets) {
  auto installing = Make(WidgetType::kInstallingText, {0, 0}, Picture());
  installing->image_conditional = Picture({20, 10});
  Widget* text = Add(std::move(installing));
  ui.SetBusy(true);
  EXPECT_EQ(text->state, kStateBusy);
  // The conditional picture is shown only while the text is busy; SetBusy(false) has to bring back
  // both the state and the normal picture.
  EXPECT_EQ(text->current_image, text->image_conditional);
  ui.SetBusy(false);
  EXPECT_EQ(text->state, kStateNormal);
  EXPECT_EQ(text->current_image, text->image);

  Widget* cancel = Add(WidgetType::kCancelInstall, {50, 50}, Picture());
  ClearDirty();
  // Hiding keeps the widget on the page with alpha 0, so the pointer stays good, and marks it
  // dirty so that its area is drawn again.
  ui.HideWidget(cancel);
  EXPECT_EQ(cancel->alpha, 0);
  EXPECT_TRUE(cancel->dirty);
  EXPECT_EQ(ui.FindWidgetAt({55, 55}), nullptr);  // invisible to clicks from now on

  ui.ClearPage();
  ui.SetBusy(true);  // no installing_text: nothing
  ui.HideWidget(nullptr);
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
