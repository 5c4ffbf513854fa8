/*
 * Shows and edits one line of text, leaving the text and caret operations to its edit member.
 * Typed characters and pastes are filtered before they go in, and the change callback runs only
 * when a key really altered the text. Focus lives in the sheet, and the field asks for it when
 * drawing its border and caret.
 */
#include "Corvanta/Frontend/Window/SheetField.h"

#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Frontend/Window/SheetText.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "FieldText/FieldText.h"
#include "SheetsInternal.h"

namespace Corvanta::Frontend::Window {

using Platform::Window::Event;
using Platform::Window::Key;

namespace {
constexpr uint32_t kFieldBackground = 0xFFFFFFFF;
constexpr uint32_t kFieldBorder = 0xFF909090;
constexpr uint32_t kFocusBorder = 0xFF4A78C8;
constexpr int32_t kInset = 4;
}  // namespace

SheetField::SheetField(const RectI& frame, bool editable)
    : SheetControl(frame), edit_(frame, kTextColour, nullptr, kTextSize), editable_(editable) {}

void SheetField::SetText(std::string text) {
  edit_.SetText(std::move(text));
  Changed();
}

void SheetField::SetEditable(bool editable) {
  editable_ = editable;
  // A field that can no longer be edited gives up the focus, and its caret with it.
  if (!editable && GetSheet() && GetSheet()->Focus() == this) GetSheet()->SetFocus(nullptr);
  Changed();
}

void SheetField::Draw(Platform::Draw::Frame& frame, Vector2I origin) {
  const RectI rect = Internal::Offset(Frame(), origin);
  const bool focused = GetSheet() && GetSheet()->Focus() == this;
  frame.Fill(rect, kFieldBackground);
  Internal::Outline(frame, rect, focused ? kFocusBorder : kFieldBorder);
  const RectI saved = frame.Clip();
  const RectI inner{rect.top + 1, rect.left + kInset, rect.bottom - 1, rect.right - kInset};
  frame.SetClip(Intersect(inner, saved));
  // A text wider than the field shows its end, where the caret is.
  const int32_t caretX = MeasureSheetText(Text().substr(0, Caret()), kTextSize);
  // With an inner width of 100 and the caret at 120, the shift is 22 and the caret lands at 98,
  // just inside the right edge. Up to 98 nothing shifts.
  const int32_t shift = std::max(0, caretX - inner.Width() + 2);
  const int32_t height = SheetText::LineHeight(kTextSize);
  const int32_t top = inner.top + (inner.Height() - height) / 2;
  DrawTextImage(frame, nullptr, Text().c_str(), kTextSize, {inner.left - shift, top}, kTextColour, 0, false);
  if (focused) frame.Fill({top, inner.left - shift + caretX, top + height, inner.left - shift + caretX + 1}, kTextColour);
  frame.SetClip(saved);
}

// The sheet has already set the focus by now, and no drag needs tracking.
bool SheetField::MouseDown(Vector2I) { return false; }

void SheetField::Key(const Event& event, Platform::Window::Backend& backend) {
  if (!editable_) return;
  std::string before = Text();
  if (event.kind == Event::kText) {
    if (!FieldText::Printable(event.character)) return;
    edit_.Insert(FieldText::Utf8Of(event.character));
  } else if (event.kind == Event::kKey) {
    switch (event.key) {
      case Key::kBackspace: edit_.Backspace(); break;
      case Key::kPaste: {
        std::string pasted = backend.ClipboardText();
        // Without a line break the search gives npos, and substr then keeps the whole text.
        pasted = pasted.substr(0, pasted.find_first_of("\r\n"));  // its first line
        edit_.Insert(FieldText::OneLine(pasted));  // without tabs, control characters or broken UTF-8
        break;
      }
      // Returns at once, as copying changes nothing. Copy and cut both take the whole text.
      case Key::kCopy: backend.SetClipboardText(Text()); return;
      case Key::kCut:
        backend.SetClipboardText(Text());
        edit_.SetText("");
        break;
      default: return;
    }
  } else {
    return;
  }
  Changed();
  // A backspace in an empty field, for example, redraws but does not call back. SetText does not
  // call back either.
  if (Text() != before && changed_) changed_();
}

}  // namespace Corvanta::Frontend::Window
