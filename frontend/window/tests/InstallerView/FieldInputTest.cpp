// The edit field of a text_entry widget: focus by click, typing, deleting and the clipboard.
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/EditField.h"
#include "InstallerView/ViewFixture.h"

namespace Corvanta::Frontend::Window::Test {
namespace {

class WindowFieldInput : public WindowViewTest {
 protected:
  WindowFieldInput() {
    a = Add(WidgetType::kPageLink, "A", {0, 0, 10, 10});
    a->hotkey = 'A';
    Add(WidgetType::kPageLink, "Esc", {0, 80, 10, 90})->escape = true;
    entry = Add(WidgetType::kTextEntry, "", {50, 0, 60, 50});
    entry->native_control_size = {60, 0, 70, 50};  // the field stands on it: rows 50 to 59
  }
  std::string Text() const {
    const auto* field = dynamic_cast<const EditField*>(entry->native_control.get());
    return field ? field->Text() : "(no field)";
  }

  Widget* a = nullptr;
  Widget* entry = nullptr;
};

TEST_F(WindowFieldInput, AClickGivesTheFieldTheKeysUntilAClickOutsideIt) {
  Type(U"a");
  EXPECT_EQ(ran, (std::vector<std::string>{"A"}));  // no focus yet: the hotkey
  Click({10, 55});
  EXPECT_EQ(installer.FocusedField(), entry);
  ui.ClearDirty();
  Type(U"a\u0141\u00f3d\U0001F600");  // a, L with stroke (its low byte is 'A'), o acute, d, an emoji
  Press(Key::kEscape);
  Press(Key::kReturn);
  Type(U"\x01\x7f");  // control characters are not text
  EXPECT_EQ(Text(), "a\u0141\u00f3d\U0001F600");
  EXPECT_EQ(ran.size(), 1u);  // neither the hotkey nor the escape widget
  EXPECT_TRUE(entry->dirty);  // drawn again with its text
  Press(Key::kBackspace);  // a whole character each time
  Press(Key::kBackspace);
  Press(Key::kBackspace);
  EXPECT_EQ(Text(), "a\u0141");

  Click({5, 5});  // outside the field, on A: the click is A's, the keys the hotkeys' again
  EXPECT_EQ(installer.FocusedField(), nullptr);
  Type(U"a");
  EXPECT_EQ(ran, (std::vector<std::string>{"A", "A", "A"}));
  EXPECT_EQ(Text(), "a\u0141");
}

TEST_F(WindowFieldInput, SelectAllCutCopyPasteAndDeleteGoThroughTheClipboard) {
  Click({10, 55});
  backend.SetClipboardText("before");
  Type(U"C:/Games");
  struct Step {
    const char* name;
    Key key;
    std::u32string typed;
    const char* text;
    const char* clipboard;
  } steps[] = {
      {"copy without a selection copies nothing", Key::kCopy, U"", "C:/Games", "before"},
      {"cut without a selection cuts nothing", Key::kCut, U"", "C:/Games", "before"},
      {"delete at the end deletes nothing", Key::kDelete, U"", "C:/Games", "before"},
      {"select all", Key::kSelectAll, U"", "C:/Games", "before"},
      {"copy keeps the selection", Key::kCopy, U"", "C:/Games", "C:/Games"},
      {"typing replaces the selection", Key::kNone, U"D", "D", "C:/Games"},
      {"typing after it appends", Key::kNone, U"E", "DE", "C:/Games"},
      {"paste inserts", Key::kPaste, U"", "DEC:/Games", "C:/Games"},
      {"select all again", Key::kSelectAll, U"", "DEC:/Games", "C:/Games"},
      {"cut", Key::kCut, U"", "", "DEC:/Games"},
      {"paste after the cut", Key::kPaste, U"", "DEC:/Games", "DEC:/Games"},
      {"select all for delete", Key::kSelectAll, U"", "DEC:/Games", "DEC:/Games"},
      {"delete removes the selection", Key::kDelete, U"", "", "DEC:/Games"},
      {"paste into the empty field", Key::kPaste, U"", "DEC:/Games", "DEC:/Games"},
      {"select all for backspace", Key::kSelectAll, U"", "DEC:/Games", "DEC:/Games"},
      {"backspace removes the selection", Key::kBackspace, U"", "", "DEC:/Games"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.key != Key::kNone) Press(step.key);
    Type(step.typed);
    EXPECT_EQ(Text(), step.text);
    EXPECT_EQ(backend.ClipboardText(), step.clipboard);
  }
  EXPECT_TRUE(ran.empty());

  // A pasted text is one line: its breaks and tabs become spaces, other control characters and
  // broken UTF-8 go.
  backend.SetClipboardText("Line one\r\nTwo\tthree\x01\xff\n");
  Press(Key::kPaste);
  EXPECT_EQ(Text(), "Line one Two three");
}

TEST_F(WindowFieldInput, ANewPageTakesTheFocusAway) {
  Click({10, 55});
  ASSERT_EQ(installer.FocusedField(), entry);
  ui.ClearPage();
  a = Add(WidgetType::kPageLink, "A", {0, 0, 10, 10});
  a->hotkey = 'A';
  EXPECT_EQ(installer.FocusedField(), nullptr);
  Type(U"a");
  EXPECT_EQ(ran, (std::vector<std::string>{"A"}));
}

}  // namespace
}  // namespace Corvanta::Frontend::Window::Test
