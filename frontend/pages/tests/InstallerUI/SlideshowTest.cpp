// Slideshows on the fake clock: advancing by themselves, the completion page, looping, random
// order, the text pictures' sound, and stepping by command.
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Build puts a slideshow and a slide text on the page, and Run plays them on the fake clock and
// returns the order of the slides. Other cases call AdvanceSlideshow or StepSlideshow with times
// of their own and need no clock. The raw picture pointers are kept so that a test can change a
// picture and read its stop and restart counts.
class PagesSlideshow : public PagesTest {
 protected:
  // A page with a slideshow of n slides (each with a text picture, all finished) and a slide text.
  void Build(int n, bool loop = false, bool random = false) {
    auto show = Make(WidgetType::kSlideshow, {0, 0}, nullptr);
    for (int i = 0; i < n; ++i) {
      FakeImage* slide = Picture({100, 50});
      FakeImage* text = Picture({100, 10});
      slide->finished = text->finished = true;
      slides.push_back(slide);
      texts.push_back(text);
      show->slides.push_back(slide);
      // Keyed by the slide's picture, not by its index; a slide without an entry has no text
      // picture.
      show->slide_texts[slide] = text;
    }
    show->image = slides[0];
    show->image_text = texts[0];
    show->slide_pacing = 2.0f;
    show->loop_slideshow = loop;
    show->random = random;
    show->bounds = {0, 0, 50, 100};
    // The local hides the member of the same name, hence this->.
    this->show = Add(std::move(show));
    auto slideText = Make(WidgetType::kSlideText, {0, 60});
    slideText->volume = 70;
    this->slideText = Add(std::move(slideText));
    ui.SetCurrentPage("Installing.xml");
  }
  // Ticks for the seconds on the fake clock, 60 times a second; the slides shown, in order, each once.
  std::vector<int32_t> Run(int seconds) {
    std::vector<int32_t> shown{show->current_slide};
    for (int i = 0; i < seconds * 60; ++i) {
      // 16 ms, and 17 on every third tick: 60 ticks make 980 ms, so Run(10) plays 9.8 seconds and
      // Run(13) 12.74, enough for six changes two seconds apart.
      clock.AdvanceMs(1000 / 60 + (i % 3 == 0 ? 1 : 0));
      (void)ui.Tick();
      // Only a difference between two ticks is recorded, so a slide followed by itself counts
      // once.
      if (show->current_slide != shown.back()) shown.push_back(show->current_slide);
    }
    return shown;
  }

  std::vector<FakeImage*> slides;
  std::vector<FakeImage*> texts;
  Widget* show = nullptr;
  Widget* slideText = nullptr;
};

TEST_F(PagesSlideshow, TheSlideTextIsBoundToTheCurrentTextPicture) {
  Build(3);
  EXPECT_EQ(slideText->image, texts[0]);
  EXPECT_EQ(slideText->current_image, texts[0]);
  EXPECT_EQ(texts[0]->volume, 70);
  EXPECT_EQ(show->current_image, slides[0]);
}

TEST_F(PagesSlideshow, StopsOnItsLastSlide) {
  Build(3);
  EXPECT_EQ(Run(10), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(show->current_image, slides[2]);
  EXPECT_EQ(show->image_text, texts[2]);
  EXPECT_EQ(CountOf("RunOnMainThread"), 0u);
}

TEST_F(PagesSlideshow, WaitsForItsPicturesToFinish) {
  Build(2);
  // One unfinished picture of the pair holds the slide. The two seconds pass meanwhile, so once it
  // finishes the change comes within the next second.
  texts[0]->finished = false;
  EXPECT_EQ(Run(5), (std::vector<int32_t>{0}));
  texts[0]->finished = true;
  EXPECT_EQ(Run(1), (std::vector<int32_t>{0, 1}));
}

TEST_F(PagesSlideshow, OnceTheInstallIsCompleteItsLastSlideAsksForTheCompletionPageAtEveryTry) {
  Build(2);
  const float t0 = 0.0f;
  ui.AdvanceSlideshow(t0 + 2.0f);
  ASSERT_EQ(show->current_slide, 1);
  ui.AdvanceSlideshow(t0 + 4.0f);
  EXPECT_EQ(CountOf("RunOnMainThread"), 0u);
  Installer::TheConditions.SetCondition("InstallComplete", true);
  for (float t : {4.0f, 4.5f, 9.0f}) ui.AdvanceSlideshow(t);  // slide_time stays at the last change
  ASSERT_EQ(CountOf("RunOnMainThread"), 3u);
  for (const auto& call : bridge.Calls("RunOnMainThread")) EXPECT_EQ(call.number, 0);  // not waited for
  EXPECT_EQ(bridge.RunPosted(), 3u);
  const auto loads = bridge.Calls("LoadPage");
  ASSERT_EQ(loads.size(), 3u);
  EXPECT_EQ(loads[0].texts[0], "InstallCompletePage.xml");
  EXPECT_EQ(show->current_slide, 1);
}

TEST_F(PagesSlideshow, ALoopingOneWraps) {
  Build(3, true);
  EXPECT_EQ(Run(13), (std::vector<int32_t>{0, 1, 2, 0, 1, 2, 0}));
}

TEST_F(PagesSlideshow, RandomOrderFollowsTheSeed) {
  std::vector<std::vector<int32_t>> runs;
  for (int run = 0; run < 2; ++run) {
    ui.ClearPage();
    // Build appends and then starts with slides[0], so leftovers would give the second run a
    // picture of the cleared page.
    slides.clear();
    texts.clear();
    ui.SeedRandom(20260101);
    Build(4, false, true);
    runs.push_back(Run(40));
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_GT(runs[0].size(), 5u);  // random order goes on past the last slide
  for (int32_t slide : runs[0]) {
    EXPECT_GE(slide, 0);
    EXPECT_LT(slide, 4);
  }
  // Each random change stops the picture it leaves.
  int32_t stops = 0;
  // slides holds the second run's pictures only; both runs are equal, so the length of the first
  // serves for the number of changes.
  for (FakeImage* slide : slides) stops += slide->stops;
  EXPECT_GE(stops, int32_t(runs[0].size()) - 1);
}

TEST_F(PagesSlideshow, TheMuteOfTheOldTextPictureCarriesToTheNewOne) {
  Build(3);
  texts[0]->muted = true;
  ui.AdvanceSlideshow(2.0f);
  EXPECT_TRUE(texts[1]->muted);
  EXPECT_EQ(texts[1]->volume, 70);
  EXPECT_EQ(texts[0]->stops, 1);
  EXPECT_GE(texts[1]->restarts, 1);
  EXPECT_GE(slides[1]->restarts, 1);
  // What carries over is the current setting, not the first one: with this picture unmuted, the
  // third stays unmuted too.
  texts[1]->muted = false;
  ui.AdvanceSlideshow(4.0f);
  EXPECT_FALSE(texts[2]->muted);
}

TEST_F(PagesSlideshow, ASlideWithoutTextPictureShowsNone) {
  Build(2);
  show->slide_texts.erase(slides[1]);
  ui.AdvanceSlideshow(2.0f);
  EXPECT_EQ(show->current_slide, 1);
  EXPECT_EQ(show->image_text, nullptr);
}

TEST_F(PagesSlideshow, StepsStopAtBothEnds) {
  Build(3);
  texts[0]->muted = true;
  struct Step {
    int32_t step;
    int32_t slide;
  } steps[] = {{-1, 0}, {1, 1}, {1, 2}, {1, 2}, {-1, 1}, {-1, 0}, {-1, 0}};
  float t = 0.0f;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.step);
    // Steps come one second apart, under the pacing of two: a command does not wait for it.
    t += 1.0f;
    const int32_t before = show->current_slide;
    ui.StepSlideshow(step.step, t);
    EXPECT_EQ(show->current_slide, step.slide);
    EXPECT_EQ(show->current_image, slides[size_t(step.slide)]);
    EXPECT_EQ(show->image_text, texts[size_t(step.slide)]);
    if (before != step.slide) {
      EXPECT_EQ(show->slide_time, t);
    }
  }
  EXPECT_FALSE(texts[1]->muted);  // by command the mute does not carry
  // Slide 0 is left once, at the second step; a step refused at an end does not stop the picture.
  EXPECT_EQ(slides[0]->stops, 1);
  ui.ClearPage();
  ui.StepSlideshow(1, 1.0f);  // no slideshow: nothing
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
