// Widget states: geometry of a new picture, interaction states, the hover sound, hits and
// hotkeys, invalidation through overlaps and the radio buttons' selection.
#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Support/PagesFixture.h"

namespace Corvanta::Frontend::Test {
namespace {

// Widgets are added through the fixture, then ui is given a state, a hover or a selection, and the
// result is read from the widget's fields, the bridge's calls or a search. Tables that add widgets
// for each case clear the page after it, so that widgets of one case cannot overlap or answer for
// those of the next.
class PagesStates : public PagesTest {
 protected:
  // Shows another picture in the widget's normal state.
  void ShowPicture(Widget* widget, Vector2I size) {
    widget->image = Picture(size);
    ui.SetWidgetState(widget, kStateNormal);
  }
  // Counts since the last ClearCalls, so the tables clear before the step they measure. A named
  // sound with another file, number or flag fails the test here.
  size_t HoverSounds() const {
    size_t count = 0;
    for (const auto& call : bridge.Calls("SoundPlayNamed")) {
      EXPECT_EQ(call.texts[0], "Audio\\Hover.wav");
      EXPECT_EQ(call.number, 35);
      EXPECT_FALSE(call.flag);
      ++count;
    }
    return count;
  }
};

TEST_F(PagesStates, GeometryOfANewPicture) {
  struct Case {
    const char* name;
    uint32_t align;
    // Left keeps the left edge at 200, centre keeps the middle at 250 (190 + 60), right keeps the
    // right edge at 300 (180 + 120).
    int32_t left;   // bounds and position after 100 -> 120 pixels wide
  } cases[] = {{"left", kAlignLeft, 200}, {"centre", kAlignCentre, 190}, {"right", kAlignRight, 180}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = Make(WidgetType::kPageLink, {200, 10}, Picture({100, 20}));
    made->align = c.align;
    Widget* widget = Add(std::move(made));
    // Where the parser put it: the first state keeps it there.
    EXPECT_EQ(widget->bounds, (RectI{10, 200, 30, 300}));
    // RectI is top, left, bottom, right: a 100 by 20 picture at x 200, y 10 covers {10, 200, 30,
    // 300}.
    EXPECT_EQ(widget->draw_rect, widget->bounds);
    EXPECT_EQ(ui.FindWidgetAt({250, 20}), widget);

    ShowPicture(widget, {120, 20});
    EXPECT_EQ(widget->bounds, (RectI{10, c.left, 30, c.left + 120}));
    EXPECT_EQ(widget->position.x, c.left);
    EXPECT_EQ(widget->draw_rect, (RectI{10, c.left, 30, c.left + 120}));

    // Taller, same width: bounds stay, the drawn area grows so that all of it is redrawn.
    ShowPicture(widget, {120, 40});
    EXPECT_EQ(widget->bounds, (RectI{10, c.left, 30, c.left + 120}));
    EXPECT_EQ(widget->draw_rect, (RectI{10, c.left, 50, c.left + 120}));
    // Shorter again: the taller area stays, so that it is cleared.
    ShowPicture(widget, {120, 10});
    EXPECT_EQ(widget->draw_rect, (RectI{10, c.left, 50, c.left + 120}));
    EXPECT_EQ(widget->bounds, (RectI{10, c.left, 30, c.left + 120}));

    // A state without a picture changes nothing.
    ui.SetWidgetState(widget, kStateDisabled);
    EXPECT_EQ(widget->current_image, nullptr);
    EXPECT_EQ(widget->bounds, (RectI{10, c.left, 30, c.left + 120}));
    ui.ClearPage();
  }
}

// The second look: the cancel button of a page that stays after a complete install, and the sound
// button while the sound system is muted; a state without a second picture keeps the first.
TEST_F(PagesStates, SecondLooksOfTheCancelAndSoundButtons) {
  auto made = Make(WidgetType::kSystemButton, {0, 0}, Picture());
  made->command = kCommandToggleSound;
  made->image2 = Picture();
  made->image_over = Picture();
  Widget* sound = Add(std::move(made));
  auto cancelMade = Make(WidgetType::kCancelInstall, {0, 50}, Picture());
  cancelMade->image_down2 = Picture();
  cancelMade->redirectAfterInstall = false;
  Widget* cancel = Add(std::move(cancelMade));
  EXPECT_EQ(sound->current_image, sound->image);

  // The look is chosen while a state is set, so the state is set again after each change of the
  // muting.
  bridge.ScriptMuted(true);
  ui.SetWidgetState(sound, kStateNormal);
  EXPECT_EQ(sound->current_image, sound->image2);
  ui.SetWidgetState(sound, kStateOver);
  EXPECT_EQ(sound->current_image, sound->image_over) << "no second picture for the hover";
  bridge.ScriptMuted(false);
  ui.SetWidgetState(sound, kStateNormal);
  EXPECT_EQ(sound->current_image, sound->image);

  ui.SetWidgetState(cancel, kStateDown);
  // No image_down was given, and before the install completes the second picture does not stand in
  // for it.
  EXPECT_EQ(cancel->current_image, nullptr);
  Installer::TheConditions.SetCondition("InstallComplete", true);
  // The button is already in this state; setting it again must still choose the picture anew.
  ui.SetWidgetState(cancel, kStateDown);
  EXPECT_EQ(cancel->current_image, cancel->image_down2);
}

TEST_F(PagesStates, ACheckBoxReachesToTheEndOfItsText) {
  auto made = Make(WidgetType::kCheckBox, {300, 10}, Picture({20, 20}));
  made->label = "Music";
  // Measured rather than written as a number, so the expectations hold whatever the width of the
  // text is.
  const Vector2I text = GetTextExtent(nullptr, "Music", 16.0f);
  made->text_offset = {320, 10};  // right of the box, as the parser puts it
  // Top and left come from the box; the bottom takes the taller of box and text, and the right
  // edge is the end of the text.
  made->bounds = {10, 300, 10 + std::max(20, text.y), 320 + text.x};
  Widget* box = Add(std::move(made));
  EXPECT_EQ(box->bounds.right, 320 + text.x);
  EXPECT_EQ(box->draw_rect.right, 320 + text.x);
  // A wider box moves the text along.
  ShowPicture(box, {30, 20});
  // The text starts at 300 + 30 = 330, ten pixels further than before, and the right edge follows
  // by the same ten.
  EXPECT_EQ(box->text_offset.x, 330);
  EXPECT_EQ(box->bounds.right, 330 + text.x);
}

TEST_F(PagesStates, InteractionTable) {
  struct Case {
    const char* name;
    WidgetType type;
    uint32_t command;
    bool selected;
    // Where a state is expected, this value differs from the expected interaction: a state is set
    // only when the interaction changes. Where the two are equal, state stays kStateNone and the
    // colour 0.
    uint32_t before;
    bool hovered;
    bool pressed;
    // Keyboard selection passes over the sound button, which falls back to 0, but not over the
    // close button.
    bool byKeyboard;
    // A pending command takes away the hover but not the selection: a hovered, selected check box
    // drops from 4 to 3.
    int32_t pending;
    // As the rows show: 0 normal, 1 hovered, 2 pressed, 3 selected, 4 selected and hovered, 5
    // selected and pressed, 6 disabled. A selected radio button stays at 3 under the pointer,
    // while a check box goes to 4; 6 holds even when hovered and pressed.
    uint32_t interaction;
    uint32_t state;
    uint32_t colour;
  } cases[] = {
      {"normal", WidgetType::kPageLink, 0, false, 1, false, false, false, 0, 0, kStateNormal, 0xFF000001},
      {"hover", WidgetType::kPageLink, 0, false, 0, true, false, false, 0, 1, kStateOver, 0xFF000002},
      {"pressed", WidgetType::kPageLink, 0, false, 0, true, true, false, 0, 2, kStateDown, 0xFF000003},
      {"selected radio", WidgetType::kRadioButton, 0, true, 0, true, false, false, 0, 3, kStateSelected, 0xFF000001},
      {"selected check box", WidgetType::kCheckBox, 0, true, 0, false, false, false, 0, 3, kStateSelected,
       0xFF000001},
      {"selected check box hovered", WidgetType::kCheckBox, 0, true, 0, true, false, false, 0, 4, kStateSelectedOver,
       0xFF000002},
      {"selected check box pressed", WidgetType::kCheckBox, 0, true, 0, true, true, false, 0, 5, kStateDown,
       0xFF000003},
      {"disabled for good", WidgetType::kBeginInstall, 0, true, 6, true, true, false, 0, 6, kStateNone, 0},
      {"pending command blocks hover", WidgetType::kPageLink, 0, false, 0, true, false, false, 1, 0, kStateNone, 0},
      {"pending command, selected check box", WidgetType::kCheckBox, 0, true, 4, true, false, false, 1, 3,
       kStateSelected, 0xFF000001},
      {"sound button", WidgetType::kSystemButton, kCommandToggleSound, false, 0, true, false, false, 0, 1, kStateOver,
       0xFF000002},
      {"sound button by keyboard", WidgetType::kSystemButton, kCommandToggleSound, false, 1, true, false, true, 0, 0,
       kStateNormal, 0xFF000001},
      {"close button by keyboard", WidgetType::kSystemButton, kCommandClose, false, 0, true, false, true, 0, 1,
       kStateOver, 0xFF000002},
      {"slideshow", WidgetType::kSlideshow, 0, false, 0, true, false, false, 0, 0, kStateNone, 0},
      {"xofn_text", WidgetType::kXofnText, 0, false, 0, true, false, false, 0, 0, kStateNone, 0},
      {"panel", WidgetType::kPanel, 0, false, 0, true, false, false, 0, 1, kStateOver, 0xFF000002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = Make(c.type, {0, 0}, Picture());
    made->command = c.command;
    made->selected = c.selected;
    made->color = 0xFF000001;
    made->color_over = 0xFF000002;
    made->color_down = 0xFF000003;
    Widget* widget = Add(std::move(made));
    // Overwritten after Add, so that whatever adding the widget set does not count as the result.
    widget->interaction_state = c.before;
    widget->state = kStateNone;  // shows whether a state was set
    widget->text_color = 0;
    ui.SetPressedWidget(c.pressed ? widget : nullptr);
    for (int32_t i = 0; i < c.pending; ++i) ui.BeginPendingCommand();
    ui.UpdateWidgetStates(false, c.hovered ? widget : nullptr, c.byKeyboard);
    EXPECT_EQ(widget->interaction_state, c.interaction);
    EXPECT_EQ(widget->state, c.state);
    EXPECT_EQ(widget->text_color, c.colour);
    // Balanced with the begins, or the next case would start with its hover blocked.
    for (int32_t i = 0; i < c.pending; ++i) ui.EndPendingCommand();
    ui.ClearPage();
  }
}

TEST_F(PagesStates, HoverComesBackOnceThePendingCommandEnds) {
  Widget* link = Add(WidgetType::kPageLink, {0, 0}, Picture());
  ui.BeginPendingCommand();
  ui.UpdateHover({5, 5}, true);
  EXPECT_EQ(link->interaction_state, kInteractionNormal);
  ui.EndPendingCommand();
  ui.EndPendingCommand();  // never below 0
  // At -1 the next BeginPendingCommand would only bring the count to 0, and the hover would not be
  // blocked.
  EXPECT_EQ(ui.PendingCommands(), 0);
  ui.UpdateHover({5, 5}, true);
  EXPECT_EQ(link->interaction_state, kInteractionOver);
}

TEST_F(PagesStates, HoverSoundTable) {
  struct Case {
    const char* name;
    WidgetType type;
    bool selected;
    uint32_t before;
    bool hovered;
    uint32_t after;
    // The sound follows the change of the interaction, not the pointer: for links, radio buttons
    // and check boxes a rise sounds (0 to 1, 0 to 3, 3 to 4), 1 to 0 and 4 to 3 are silent, and 3
    // to 0 sounds although it falls. The panel and the slideshow stay silent even on a rise.
    size_t sounds;
  } cases[] = {
      {"0 to 1", WidgetType::kPageLink, false, 0, true, 1, 1},
      {"1 to 0", WidgetType::kPageLink, false, 1, false, 0, 0},
      {"3 to 0: a radio button unselected", WidgetType::kRadioButton, false, 3, false, 0, 1},
      {"3 to 4: a selected check box hovered", WidgetType::kCheckBox, true, 3, true, 4, 1},
      {"4 to 3", WidgetType::kCheckBox, true, 4, false, 3, 0},
      {"0 to 3", WidgetType::kRadioButton, true, 0, false, 3, 1},
      {"panel", WidgetType::kPanel, false, 0, true, 1, 0},
      {"slideshow 0 to 3", WidgetType::kSlideshow, true, 0, false, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = Make(c.type, {0, 0}, Picture());
    made->selected = c.selected;
    Widget* widget = Add(std::move(made));
    widget->interaction_state = c.before;
    bridge.ClearCalls();
    ui.UpdateWidgetStates(false, c.hovered ? widget : nullptr, false);
    EXPECT_EQ(widget->interaction_state, c.after);
    EXPECT_EQ(HoverSounds(), c.sounds);
    ui.ClearPage();
  }
}

TEST_F(PagesStates, StepButtonsThatCannotStepMakeNoHoverSound) {
  struct Case {
    const char* name;
    WidgetType type;
    int32_t slide;
    bool loop;
    size_t sounds;
  } cases[] = {
      {"prev_slide on the first slide", WidgetType::kPrevSlide, 0, false, 0},
      {"prev_slide on the second slide", WidgetType::kPrevSlide, 1, false, 1},
      {"prev_slide on the first slide, looping", WidgetType::kPrevSlide, 0, true, 1},
      {"next_slide on the last slide", WidgetType::kNextSlide, 2, false, 0},
      {"next_slide on the first slide", WidgetType::kNextSlide, 0, false, 1},
      {"next_slide on the last slide, looping", WidgetType::kNextSlide, 2, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto show = Make(WidgetType::kSlideshow, {500, 500}, Picture());
    // Three slides, so index 2 is the last. The current slide and the loop setting of this
    // slideshow decide whether a step would lead anywhere.
    show->slides = {Picture(), Picture(), Picture()};
    show->current_slide = c.slide;
    show->loop_slideshow = c.loop;
    Add(std::move(show));
    Widget* button = Add(c.type, {0, 0}, Picture());
    bridge.ClearCalls();
    ui.UpdateWidgetStates(false, button, false);
    // The hover itself is shown in every case; only its sound depends on the step.
    EXPECT_EQ(button->interaction_state, kInteractionOver);
    EXPECT_EQ(HoverSounds(), c.sounds);
    ui.ClearPage();
  }
}

TEST_F(PagesStates, HitAndHotkeyTable) {
  Widget* faint = Add(WidgetType::kPageLink, {0, 0}, Picture({10, 10}));
  // 31 is too faint to be hit or to answer its key; 32 is enough.
  faint->alpha = 31;
  faint->hotkey = 'F';
  Widget* visible = Add(WidgetType::kPageLink, {20, 0}, Picture({10, 10}));
  visible->alpha = 32;
  visible->hotkey = 'V';
  Widget* below = Add(WidgetType::kPageLink, {40, 0}, Picture({20, 20}));
  below->escape = true;
  below->hotkey = 'A';
  // Lies inside the one below and shares its key and Escape: the pointer takes the widget added
  // last, the keys the one added first.
  Widget* above = Add(WidgetType::kExitButton, {45, 5}, Picture({10, 10}));
  above->escape = true;
  above->hotkey = 'A';
  Widget* text = Add(WidgetType::kStaticText, {70, 0}, Picture({10, 10}));
  text->hotkey = 'T';
  Widget* accented = Add(WidgetType::kPageLink, {90, 0}, Picture({10, 10}));
  accented->hotkey = 0xE9;
  auto radio = Make(WidgetType::kRadioButton, {110, 0}, Picture({10, 10}));
  radio->hotkey = 'R';
  Widget* radioButton = Add(std::move(radio));
  auto clipped = Make(WidgetType::kPageLink, {200, 0}, Picture({50, 50}));
  // With bounds at x 200, y 0 this leaves x 210 to 220 and y 10 to 20, so (205, 5) misses although
  // it is inside the bounds.
  clipped->clip = {10, 10, 20, 20};  // relative to the top-left of bounds
  Widget* clippedLink = Add(std::move(clipped));

  struct Point {
    const char* name;
    // The last row is the smallest 32-bit coordinate, written as a subtraction because 2147483648
    // does not fit an int.
    Vector2I at;
    Widget* found;
  } points[] = {
      {"alpha 31", {5, 5}, nullptr},
      {"alpha 32", {25, 5}, visible},
      {"overlap: the topmost", {50, 10}, above},
      {"overlap: the one below", {42, 2}, below},
      {"static text", {75, 5}, nullptr},
      {"unselected radio", {115, 5}, radioButton},
      {"inside the clip", {215, 15}, clippedLink},
      {"outside the clip", {205, 5}, nullptr},
      {"nowhere", {-2147483647 - 1, -2147483647 - 1}, nullptr},
  };
  for (const Point& p : points) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(ui.FindWidgetAt(p.at), p.found);
  }
  struct Key {
    const char* name;
    // Unsigned, so that 0xE9 compares as 233. The plain letters are matched without case, but 0xC9
    // does not find 0xE9, although the two differ by 32 just as 'A' and 'a' do.
    uint8_t character;
    Widget* found;
  } keys[] = {
      {"null", 0, nullptr},
      {"Escape: the first in document order", 27, below},
      {"a finds A", 'a', below},
      {"A", 'A', below},
      {"faint", 'f', nullptr},
      {"v", 'v', visible},
      {"not interactive", 't', nullptr},
      {"byte 0xE9", 0xE9, accented},
      {"byte 0xC9 is not folded", 0xC9, nullptr},
      {"radio", 'r', radioButton},
      {"no such key", 'q', nullptr},
  };
  for (const Key& k : keys) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(ui.FindWidgetByHotkey(k.character), k.found);
  }
  // A selected radio button answers neither.
  radioButton->selected = true;
  EXPECT_EQ(ui.FindWidgetAt({115, 5}), nullptr);
  EXPECT_EQ(ui.FindWidgetByHotkey('r'), nullptr);
}

TEST_F(PagesStates, InvalidationSpreadsThroughChainsOfOverlaps) {
  Widget* a = Add(WidgetType::kPageLink, {0, 0}, Picture({10, 10}));
  Widget* b = Add(WidgetType::kPageLink, {8, 0}, Picture({10, 10}));
  // Starts at 16, past the first one's end at 10, so it can be reached only through the second,
  // which covers 8 to 18.
  Widget* c = Add(WidgetType::kPageLink, {16, 0}, Picture({10, 10}));
  Widget* apart = Add(WidgetType::kPageLink, {100, 0}, Picture({10, 10}));
  Widget* touching = Add(WidgetType::kPageLink, {26, 0}, Picture({10, 10}));  // c ends at 26: no overlap
  ClearDirty();
  ui.InvalidateWidget(a);
  EXPECT_TRUE(a->dirty);
  EXPECT_TRUE(b->dirty);
  EXPECT_TRUE(c->dirty);
  EXPECT_FALSE(apart->dirty);
  EXPECT_FALSE(touching->dirty);

  // A long chain is walked without recursion.
  ui.ClearPage();
  std::vector<Widget*> chain;
  // Each is 10 wide and 5 further on, so it overlaps its direct neighbours only; starting from the
  // last, the walk has to pass all 3000.
  for (int32_t i = 0; i < 3000; ++i) chain.push_back(Add(WidgetType::kPageLink, {i * 5, 0}, Picture({10, 10})));
  ClearDirty();
  ui.InvalidateWidget(chain.back());
  for (Widget* widget : chain) ASSERT_TRUE(widget->dirty);
}

TEST_F(PagesStates, RadioButtonsShowTheirGroupsSelection) {
  auto make = [&](const char* data) {
    auto radio = Make(WidgetType::kRadioButton, {0, 0}, Picture());
    // Group before the slash, option after it. The group is matched without case, so all three
    // belong to one group.
    radio->data = data;
    radio->image_selected = Picture();
    return Add(std::move(radio));
  };
  Widget* french = make("Lang/French");
  Widget* otherCase = make("lang/french");
  Widget* german = make("LANG/German");
  ui.SetRadioSelection("lang", "French");
  // Cleared after the selection, so the flags checked below come from the sync.
  ClearDirty();
  ui.SyncRadioWidgets();
  EXPECT_TRUE(french->selected);
  EXPECT_EQ(french->current_image, french->image_selected);
  EXPECT_FALSE(otherCase->selected);  // options compare exactly
  EXPECT_EQ(otherCase->current_image, otherCase->image);
  EXPECT_FALSE(german->selected);
  // All three share one place, so invalidating one reaches the others as well.
  EXPECT_TRUE(french->dirty && otherCase->dirty && german->dirty);
  EXPECT_EQ(french->state, kStateNormal);  // the state is not changed
  EXPECT_EQ(ui.GetRadioSelection("LANG"), "French");
  // A group without a selection gives an empty string.
  EXPECT_EQ(ui.GetRadioSelection("Size"), "");
  // The selection survives the page.
  ui.ClearPage();
  EXPECT_EQ(ui.GetRadioSelection("Lang"), "French");
}

}  // namespace
}  // namespace Corvanta::Frontend::Test
