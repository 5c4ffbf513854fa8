/*
 * Feeds hand-made events to an InstallerView on a fake backend and checks which widget commands
 * run and what reaches the screen or the bridge. Events go straight into HandleEvent, and the
 * pressed widget is kept in the page's InstallerUI between a press and its release. The fixture's
 * own view only notes the label of a widget whose command is due. The last test builds a second
 * view over the same window and page without that function, so the command goes through to the
 * recording bridge.
 */
#include "Corvanta/Frontend/Window/InstallerView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Platform/Window/FakeBackend.h"

namespace Corvanta::Frontend::Window {
namespace {

using Platform::Window::Event;
using Platform::Window::FakeBackend;
using Platform::Window::Key;

class WindowInstallerView : public ::testing::Test {
 protected:
  WindowInstallerView() {
    Installer::SetBridge(&bridge_);
    view_.SetWindowSize({100, 100});
    ui_.SetView(&view_);
    a_ = Add("A", {0, 0, 10, 10});
    a_->hotkey = 'A';
    b_ = Add("B", {20, 0, 30, 10});
    b_->escape = true;
  }
  // The page is cleared while the bridge is still installed. The global bridge pointer is dropped
  // before the members go, so that it never points at a destroyed bridge_.
  ~WindowInstallerView() override {
    ui_.ClearPage();
    Installer::SetBridge(nullptr);
  }

  // Moving the unique_ptr hands the same object to ui_, so the raw pointer returned here stays
  // good for as long as the page keeps the widget.
  Widget* Add(const char* label, RectI bounds) {
    auto widget = std::make_unique<Widget>();
    widget->type = WidgetType::kPageLink;
    widget->label = label;
    widget->bounds = bounds;
    widget->position = {bounds.left, bounds.top};
    Widget* held = widget.get();
    ui_.AddWidget(std::move(widget));
    return held;
  }

  static Event Mouse(Event::Kind kind, Vector2I point, uint64_t timeMs = 0) {
    Event event;
    event.kind = kind;
    event.point = point;
    event.timeMs = timeMs;
    return event;
  }
  // A time of 0 stands for the backend's present time, and the press and the release share it. The
  // backend's mouse is moved between the two so that it agrees with the release.
  void Click(Vector2I down, Vector2I up, uint64_t timeMs = 0) {
    if (!timeMs) timeMs = backend_.NowMs();
    view.HandleEvent(Mouse(Event::kMouseDown, down, timeMs));
    backend_.MoveMouse(up);
    view.HandleEvent(Mouse(Event::kMouseUp, up, timeMs));
  }
  void Type(uint32_t character) {
    Event event;
    event.kind = Event::kText;
    event.character = character;
    view.HandleEvent(event);
  }

  Corvanta::Test::RecordingBridge bridge_;
  FakeBackend backend_;
  WindowView view_{backend_};
  InstallerUI ui_;
  std::vector<std::string> ran_;
  InstallerView view{backend_, view_, ui_, [this](Widget& widget) {
                       ran_.push_back(widget.label);
                       return true;
                     }};
  Widget* a_ = nullptr;
  Widget* b_ = nullptr;
};

TEST_F(WindowInstallerView, APressAndAReleaseOnOneWidgetRunItsCommandOnceAndElsewhereNothing) {
  Click({5, 5}, {5, 5});
  EXPECT_EQ(ran_, (std::vector<std::string>{"A"}));
  EXPECT_EQ(ui_.GetPressedWidget(), nullptr);
  EXPECT_FALSE(view.MouseIsDown());

  Click({5, 5}, {25, 5});  // pressed on A, released on B
  EXPECT_EQ(ran_.size(), 1u);
  EXPECT_EQ(ui_.GetPressedWidget(), nullptr);
}

// The clock moves on 10 ms before the page's allowed time is set, so an event stamped with the
// earlier time is strictly older than the page.
TEST_F(WindowInstallerView, AClickMadeBeforeThePageAppearedIsDroppedAndAKeyIsNot) {
  const uint64_t before = backend_.NowMs();
  backend_.AdvanceMs(10);
  view_.SetEventAllowedTimeNow();  // a new page
  view.HandleEvent(Mouse(Event::kMouseDown, {5, 5}, before));
  EXPECT_FALSE(view.MouseIsDown());
  EXPECT_EQ(ui_.GetPressedWidget(), nullptr);
  // A release queued with it is dropped as well, even over a widget pressed since.
  ui_.SetPressedWidget(a_);
  backend_.MoveMouse({5, 5});
  view.HandleEvent(Mouse(Event::kMouseUp, {5, 5}, before));
  EXPECT_TRUE(ran_.empty());
  // The lower-case character matches the hotkey 'A'.
  Type('a');
  EXPECT_EQ(ran_, (std::vector<std::string>{"A"}));
}

TEST_F(WindowInstallerView, HotkeysTakeCharactersUpToTwoHundredFiftyFiveAndEscape) {
  Type(0x141);  // 'Ł': its low byte is 'A'
  EXPECT_TRUE(ran_.empty());
  Event escape;
  escape.kind = Event::kKey;
  escape.key = Key::kEscape;
  view.HandleEvent(escape);
  EXPECT_EQ(ran_, (std::vector<std::string>{"B"}));
}

TEST_F(WindowInstallerView, AnExposurePresentsTheKeptFrameAndClosingAsksToQuit) {
  view_.GetFrame().Fill({0, 0, 100, 100}, 0xFF123456u);
  Event exposed;
  exposed.kind = Event::kExposed;
  view.HandleEvent(exposed);
  ASSERT_EQ(backend_.Presented().size(), 1u);
  EXPECT_EQ(backend_.Presented()[0], (RectI{0, 0, 100, 100}));
  EXPECT_EQ(backend_.Screen().At(99, 99), 0xFF123456u);
  Event close;
  close.kind = Event::kClose;
  view.HandleEvent(close);
  EXPECT_EQ(bridge_.Calls("RequestQuit").size(), 1u);
}

TEST_F(WindowInstallerView, TheProgramsViewRunsTheWidgetsCommand) {
  InstallerView program(backend_, view_, ui_);
  a_->data = "Next.xml";
  const uint64_t now = backend_.NowMs();
  program.HandleEvent(Mouse(Event::kMouseDown, {5, 5}, now));
  program.HandleEvent(Mouse(Event::kMouseUp, {5, 5}, now));
  const auto loads = bridge_.Calls("LoadPage");
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].texts, (std::vector<std::string>{"Next.xml"}));
  const auto sounds = bridge_.Calls("SoundPlayNamed");
  // Just the last sound is compared, so other sounds may come before the click's.
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.back().texts, (std::vector<std::string>{"Audio\\PageLink.wav"}));

  // While a command is pending the click does nothing.
  ui_.BeginPendingCommand();
  program.HandleEvent(Mouse(Event::kMouseDown, {5, 5}, now));
  program.HandleEvent(Mouse(Event::kMouseUp, {5, 5}, now));
  EXPECT_EQ(bridge_.Calls("LoadPage").size(), 1u);
  ui_.EndPendingCommand();
  // The program's view is separate from the fixture's, so the recording function was not reached.
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
