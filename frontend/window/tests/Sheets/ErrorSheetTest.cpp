/*
 * Shows the error sheet in a fake window and checks its answers, its list, its links and its size.
 * Show blocks in a modal loop until the sheet is answered, so whatever a test does to the open
 * sheet is handed to OnceUp first, and that step has to answer the sheet or Show would not return.
 * What is read from the sheet's controls is copied out during the step and compared after Show.
 * The layout and the choice of icons are plain functions and are checked without a sheet where
 * possible.
 */
#include "Corvanta/Frontend/Window/ErrorSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SheetFixtures.h"

namespace Corvanta::Frontend::Window {
namespace {

using namespace Test;
using Installer::InstallerStatus;

// The result is in the same coordinates as the rectangle, so a control's rectangle still needs the
// sheet's corner added before it can be clicked.
Vector2I Centre(const RectI& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }

// The error sheet on a window; the links it opens are recorded.
struct ErrorSheetWindow : SheetWindow {
  // The handler holds this object's address, so the window must stay where it was built.
  ErrorSheetWindow() : sheet(layer, [this](const std::string& address) { opened.push_back(address); }) {}
  // The shown button by title, in window coordinates (the UI trace's rectangles).
  RectI Button(const std::string& title) const {
    // Hidden buttons are passed over, so a title that is not on show gives an empty rectangle.
    for (const SheetLayer::SheetTrace& trace : layer.Trace())
      for (const SheetLayer::ButtonTrace& button : trace.buttons)
        if (button.title == title && !button.hidden) return button.rect;
    return {};
  }
  // Runs the step once the sheet is up, from its modal timer.
  void OnceUp(std::function<void()> step) {
    auto done = std::make_shared<bool>(false);  // the loop fires a copy of the timer's function
    (void)loop.AddTimer(50000, RunLoop::Mode::kModal, [this, step, done] {
      // The timer goes on firing every 50 ms for as long as a modal loop runs. The flag is set
      // before the step is called, so the step runs once even if it takes several ticks for the
      // sheet to close.
      if (*done || !sheet.IsUp()) return;
      *done = true;
      step();
    });
  }

  ErrorSheet sheet;
  std::vector<std::string> opened;
};

// Three results but two rows: the one in the middle has no message and must not leave a gap in the
// list.
const std::vector<InstallerStatus> kTwo = {InstallerStatus::MakeWarning("Disk nearly full"),
                                           InstallerStatus(InstallerStatus::kMessage, "", InstallerStatus::NoAction),
                                           InstallerStatus::MakeError("Cannot write Data/a.dat")};

TEST(WindowErrorSheet, TheListShowsEachResultWithAMessageUnderItsLevelsIcon) {
  ErrorSheetWindow window;
  std::vector<MessageList::Item> items;
  window.OnceUp([&] {
    for (const auto& control : window.sheet.Current()->Controls())
      if (auto* list = dynamic_cast<MessageList*>(control.get())) items = list->Items();
    // Return presses the first button and so ends Show with 1.
    window.backend.Inject(KeyEvent(Key::kReturn));
  });
  EXPECT_EQ(window.sheet.Show({&kTwo, "The install has problems.", "&OK", nullptr}), 1);
  ASSERT_EQ(items.size(), 2u);  // the empty message is skipped
  EXPECT_EQ(items[0].icon, MessageList::Icon::kWarning);
  EXPECT_EQ(items[0].message, "Disk nearly full");
  EXPECT_EQ(items[1].icon, MessageList::Icon::kError);
  // Levels that are neither a warning nor an error fall back to the plain message icon.
  EXPECT_EQ(MessageList::IconOf(InstallerStatus::kCancel), MessageList::Icon::kMessage);
  EXPECT_EQ(MessageList::IconOf(InstallerStatus::kSuccess), MessageList::Icon::kMessage);
}

TEST(WindowErrorSheet, ButtonsAnswerOneAndTwoAndACancelAnswersNoButton) {
  // Each case answers the sheet in exactly one way: by a click, by a key or by Cancel. Zero stands
  // for no button, which tells a cancelled sheet from one answered with its second button.
  struct Case {
    const char* name;
    const char* button2;
    const char* click;  // the button clicked, null: a key or the cancel
    Key key;
    bool cancel;
    int32_t result;
  } cases[] = {
      {"the first button", "Retry", "OK", Key::kNone, false, 1},
      {"the second button", "Retry", "Retry", Key::kNone, false, 2},
      {"Escape with two buttons", "Retry", nullptr, Key::kEscape, false, 2},
      {"Return", "Retry", nullptr, Key::kReturn, false, 1},
      {"cancelled", "Retry", nullptr, Key::kNone, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case, because the timer added by OnceUp stays in its loop and its step
    // runs once.
    ErrorSheetWindow window;
    window.OnceUp([&] {
      if (c.click) window.Click(Centre(window.Button(c.click)));
      if (c.key != Key::kNone) window.backend.Inject(KeyEvent(c.key));
      if (c.cancel) window.sheet.Cancel();
    });
    EXPECT_EQ(window.sheet.Show({&kTwo, "Problems.", "OK", c.button2}), c.result);
    EXPECT_FALSE(window.sheet.IsUp());
    // This point lies under the sheet while it is up, so the page's colour shows that the sheet
    // was taken off the screen.
    EXPECT_EQ(window.Screen(300, 100), SheetWindow::kPage);  // the page is back
  }
}

TEST(WindowErrorSheet, EscapeOnAOneButtonSheetDoesNothing) {
  ErrorSheetWindow window;
  std::string trace;
  window.OnceUp([&] {
    // The key is just queued here. The check sits in a second timer 200 ms later, so that the loop
    // has handled the Escape by then; checking at once would prove nothing.
    window.backend.Inject(KeyEvent(Key::kEscape));
    (void)window.loop.AddTimer(200000, RunLoop::Mode::kModal, [&] {
      // The trace is filled at the first fire, which keeps later fires from clicking again.
      if (!window.sheet.IsUp() || !trace.empty()) return;
      trace = FormatSheetTrace(window.layer.Trace()[0]);  // still up after the Escape
      window.Click(Centre(window.Button("OK")));
    });
  });
  EXPECT_EQ(window.sheet.Show({&kTwo, "Problems.", "OK", nullptr}), 1);
  // Left, top and right: the sheet is 575 wide and centred in 800, (800 - 575) / 2 = 112 rounded
  // down. The bottom is left out of the comparison because it depends on the sentence's height.
  EXPECT_EQ(trace.find("sheet\terror\tmodal\t112 0 687 "), 0u);
  EXPECT_EQ(trace.find("Retry"), std::string::npos);
  EXPECT_NE(trace.find(" enabled OK"), std::string::npos);
}

TEST(WindowErrorSheet, ALinkInAMessageOpensThroughTheDesktop) {
  ErrorSheetWindow window;
  const std::vector<InstallerStatus> results = {InstallerStatus::MakeError("See www.example.com/help for more.")};
  window.OnceUp([&] {
    // The link's rectangle is relative to the sheet, so the sheet's corner is added for the click.
    const RectI at = window.layer.SheetRect(*window.sheet.Current());
    for (const auto& control : window.sheet.Current()->Controls())
      if (auto* list = dynamic_cast<MessageList*>(control.get())) {
        ASSERT_EQ(list->LinkAreas().size(), 1u);
        const Vector2I link = Centre(list->LinkAreas()[0].rect);
        window.Click({at.left + link.x, at.top + link.y});
      }
    // Following a link does not answer the sheet; this Return does, which is why Show gives 1.
    window.backend.Inject(KeyEvent(Key::kReturn));
  });
  EXPECT_EQ(window.sheet.Show({&results, "Problems.", "OK", nullptr}), 1);
  EXPECT_EQ(window.opened, (std::vector<std::string>{"http://www.example.com/help"}));
}

TEST(WindowErrorSheet, TheSheetGrowsWithItsSentenceAndItsListUpToItsLimit) {
  // Both parts get 8 pixels more than their text, and the list is kept between 93 and 350. The
  // sheet is 73 higher than the two together: a sentence of 29 and a list of 185 give 37 and 193,
  // so 73 + 37 + 193 = 303. In the last case the list would need 2008 and gets 350, so 73 + 77 +
  // 350 = 500.
  struct Case {
    const char* name;
    int32_t sentence, list;
    int32_t height, listHeight, sentenceHeight;
  } cases[] = {
      {"a short sentence shrinks the sheet by what it saves", 16, 20, 190, 93, 24},
      {"the classic sizes", 29, 85, 203, 93, 37},
      {"a long sentence grows the sheet", 29 + 60, 85, 263, 93, 97},
      {"a longer list", 29, 185, 303, 193, 37},
      {"a long list stops at 350", 29, 2000, 460, 350, 37},
      {"both", 29 + 40, 2000, 500, 350, 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ErrorSheetLayout layout = ErrorSheet::Layout(c.sentence, c.list);
    EXPECT_EQ(layout.height, c.height);
    EXPECT_EQ(layout.sentence.Height(), c.sentenceHeight);
    EXPECT_EQ(layout.sentence.top, 6);
    EXPECT_EQ(layout.list.top, layout.sentence.bottom + 7);
    EXPECT_EQ(layout.list.Height(), std::max(c.listHeight, 93));
    // The buttons follow the bottom edge, so they move down as the sheet grows.
    EXPECT_EQ(c.height - layout.button1.bottom, 12);
    EXPECT_EQ(layout.button2.top, layout.button1.top);
  }
}

TEST(WindowErrorSheet, ALongListScrollsByItsBar) {
  ErrorSheetWindow window;
  std::vector<InstallerStatus> results;
  // Sixty rows need far more than the 350 pixels a list may have, so a scroll bar is certain.
  for (int i = 0; i < 60; ++i) results.push_back(InstallerStatus::MakeError("Cannot read Data/file" + std::to_string(i)));
  int32_t before = -1, after = -1, listHeight = 0;
  window.OnceUp([&] {
    const RectI at = window.layer.SheetRect(*window.sheet.Current());
    for (const auto& control : window.sheet.Current()->Controls())
      if (auto* list = dynamic_cast<MessageList*>(control.get())) {
        listHeight = list->Frame().Height();
        before = list->ScrollOffset();
        // A press 5 pixels inside the lower right corner lands on the bar's track below the thumb,
        // which pages down. The events go straight to the layer and not through the queue, so the
        // new offset can be read on the next line.
        const RectI frame = list->Frame();
        (void)window.layer.HandleEvent(MouseAt(Event::kMouseDown, {at.left + frame.right - 5, at.top + frame.bottom - 5}));
        (void)window.layer.HandleEvent(MouseAt(Event::kMouseUp, {at.left + frame.right - 5, at.top + frame.bottom - 5}));
        after = list->ScrollOffset();
      }
    window.backend.Inject(KeyEvent(Key::kReturn));
  });
  EXPECT_EQ(window.sheet.Show({&results, "Problems.", "OK", nullptr}), 1);
  EXPECT_EQ(listHeight, ErrorSheet::kMaxListHeight);
  EXPECT_EQ(before, 0);
  // One page of a list 350 high moves it by more than 300.
  EXPECT_GT(after, 300);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
