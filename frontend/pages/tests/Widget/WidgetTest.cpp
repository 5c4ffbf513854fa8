// The widget record: its defaults, and that it gives back exactly the pictures its attributes
// acquired.
#include <cmath>
#include <set>

#include "Corvanta/Frontend/Pages/Widget.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Every image field an attribute can set.
Image* Widget::*const kImageFields[] = {
    &Widget::image,          &Widget::image_text,     &Widget::image_over,        &Widget::image_down,
    &Widget::image2,         &Widget::image_over2,    &Widget::image_down2,       &Widget::image_disabled,
    &Widget::image_onload,   &Widget::image_selected, &Widget::image_selected_over, &Widget::image_progress,
    &Widget::image_conditional,
};

TEST(PagesWidget, DefaultsAreThoseOfTheRecord) {
  // Must exist before the widget, which reads the time as it is built: 5000000000 ns is the 5000
  // ms expected of creation_time.
  Corvanta::Test::FakeClock clock(0, 5000000000ull);
  Widget widget;
  EXPECT_EQ(widget.type, WidgetType::kStaticText);
  EXPECT_EQ(widget.size, 16);
  EXPECT_EQ(widget.maxPixelWidth, 2147483647);
  EXPECT_TRUE(widget.drop_shadow);
  EXPECT_EQ(widget.state, kStateNone);
  EXPECT_EQ(widget.interaction_state, kInteractionNormal);
  EXPECT_EQ(widget.alpha, 255);
  // isinf accepts either sign, so only the lack of a finite start is fixed here.
  EXPECT_TRUE(std::isinf(widget.fade_start));
  EXPECT_TRUE(std::isinf(widget.fade_duration));
  EXPECT_EQ(widget.fade_from, 1.0f);
  EXPECT_EQ(widget.fade_to, 1.0f);
  EXPECT_EQ(widget.start_volume, 100);
  EXPECT_EQ(widget.volume, 100);
  EXPECT_EQ(widget.end_volume, 100);
  EXPECT_TRUE(widget.redirectAfterInstall);
  EXPECT_EQ(widget.slide_pacing, 12.0f);
  EXPECT_EQ(widget.current_slide, 0);
  EXPECT_EQ(widget.creation_time, 5000u);
  EXPECT_EQ(widget.value, 0.0f);
  for (Image* Widget::*field : kImageFields) EXPECT_EQ(widget.*field, nullptr);
  EXPECT_EQ(widget.current_image, nullptr);
  EXPECT_TRUE(widget.AcquiredImages().empty());
}

// Thirteen fields share one picture, so gifts back must be counted per acquisition, not per
// distinct picture.
TEST(PagesWidget, EveryFieldOfOneSharedPictureGivesEachAcquisitionBack) {
  FakeImage picture({4, 4}, true);
  {
    // The inner scope ends the widget's life before the release counts are read.
    Widget widget;
    for (Image* Widget::*field : kImageFields) {
      // The test takes the hold and AttachImage hands it to the widget without taking another: 13
      // rounds leave 13 held.
      ASSERT_TRUE(picture.TryAcquire());
      widget.AttachImage(widget.*field, &picture);
    }
    EXPECT_EQ(picture.Held(), 13);
  }
  EXPECT_EQ(picture.releases, 13);
  EXPECT_EQ(picture.Held(), 0);
}

TEST(PagesWidget, BorrowedPicturesAreNotReleased) {
  FakeImage own({4, 4}, true);
  FakeImage slideText({4, 4}, true);
  {
    Widget slideshow;
    slideshow.type = WidgetType::kSlideshow;
    ASSERT_TRUE(own.TryAcquire());
    slideshow.AttachImage(slideshow.image, &own);
    // What the runtime points at while the page is shown: a slide's text, the current slide.
    slideshow.image_text = &slideText;
    // Plain assignments like this one bypass AttachImage, so the widget has no hold to give back
    // for slideText, however many of its members point to it.
    slideshow.current_image = &slideText;
    slideshow.slides.push_back(&slideText);
    slideshow.slide_texts[&own] = &slideText;
  }
  // Only own went through AttachImage, so it alone is released, once.
  EXPECT_EQ(own.releases, 1);
  EXPECT_EQ(slideText.releases, 0);
}

TEST(PagesWidget, APictureWhoseFieldIsSetAgainStillGoesBack) {
  struct Case {
    const char* name;
    // Pointers to members let one loop body set whichever field a row names; both rows name the
    // same field twice.
    Image* Widget::*first;
    Image* Widget::*second;
  } cases[] = {
      {"image given twice", &Widget::image, &Widget::image},
      {"mouse_over after image_over", &Widget::image_over, &Widget::image_over},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeImage a, b;
    {
      Widget widget;
      ASSERT_TRUE(a.TryAcquire());
      widget.AttachImage(widget.*c.first, &a);
      ASSERT_TRUE(b.TryAcquire());
      // Overwrites the field that held a, so the widget needs its own record of acquisitions to
      // give a back later.
      widget.AttachImage(widget.*c.second, &b);
      EXPECT_EQ(widget.*c.second, &b);
    }
    // Zero for both: the overwritten picture is returned as well as the one the field still
    // showed.
    EXPECT_EQ(a.Held(), 0);
    EXPECT_EQ(b.Held(), 0);
  }
}

// Through the real cache: an animation has one instance per holder, and a destroyed widget's
// instances are handed to the next page instead of new ones.
TEST(PagesWidget, AnAnimationsInstancesComeBackToTheNextPage) {
  Corvanta::Test::TempDir temp;
  const std::string path = temp.Join("anim.mng");
  // Two frames make it an animation; by the rule above, a holder cannot share its instance with
  // another.
  ASSERT_TRUE(WriteBytes(path, EncodeMng({Pixels(4, 4, 0xFF0000FF), Pixels(4, 4, 0xFF00FF00)}, 100, true)));
  std::set<Image*> first;
  {
    Widget widget;
    for (Image* Widget::*field : kImageFields) {
      // The same path each time, yet each call must give a different instance while the earlier
      // ones are still held.
      Image* picture = LoadImage(path.c_str());
      ASSERT_NE(picture, nullptr);
      first.insert(picture);
      widget.AttachImage(widget.*field, picture);
    }
  }
  ASSERT_EQ(first.size(), 13u);  // one instance per field
  // Filled only after the first widget is gone, when its 13 instances are free to be handed out
  // again.
  std::set<Image*> second;
  {
    Widget next;
    for (Image* Widget::*field : kImageFields) {
      Image* picture = LoadImage(path.c_str());
      second.insert(picture);
      next.AttachImage(next.*field, picture);
    }
  }
  // Sets compare without regard to order, so the instances may come back to different fields, but
  // a single new one would fail.
  EXPECT_EQ(second, first);
  // The cache is shared by the process; emptying it keeps these instances from later tests.
  ResourceCache::ClearImages();
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
