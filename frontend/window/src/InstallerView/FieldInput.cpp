// The edit fields' keys: focus by click, characters, Backspace, Delete, Select All and the
// clipboard. The caret stands at the end of the text (nothing moves it), so the one selection
// there is is the whole text, which Ctrl-A selects and the next edit replaces.
#include <string>

#include "Corvanta/Frontend/Pages/EditField.h"
#include "Corvanta/Frontend/Window/InstallerView.h"
#include "FieldText/FieldText.h"

namespace Corvanta::Frontend::Window {

using Platform::Window::Event;
using Platform::Window::Key;

namespace {

using FieldText::OneLine;
using FieldText::Printable;
using FieldText::Utf8Of;

bool Inside(const RectI& r, Vector2I point) {
  return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

}  // namespace

Widget* InstallerView::FocusedField() const {
  // A new page took the widget with it.
  return field_ && ui_.ClearCount() == fieldPage_ ? field_ : nullptr;
}

bool InstallerView::FocusFieldAt(Vector2I point) {
  const auto& widgets = ui_.Widgets();
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {  // the topmost first
    Widget* widget = it->get();
    if (widget->type != WidgetType::kTextEntry || widget->alpha == 0) continue;
    (void)ui_.CreateEditBox(widget);  // not yet composed: its field is made now
    const auto* field = dynamic_cast<const EditField*>(widget->native_control.get());
    if (!field || !Inside(field->Frame(), point)) continue;
    if (widget != FocusedField()) {
      field_ = widget;
      fieldPage_ = ui_.ClearCount();
      fieldSelected_ = false;
    }
    return true;
  }
  field_ = nullptr;
  fieldSelected_ = false;
  return false;
}

bool InstallerView::FieldKey(const Event& event) {
  Widget* widget = FocusedField();
  auto* field = widget ? dynamic_cast<EditField*>(widget->native_control.get()) : nullptr;
  if (!field) {
    field_ = nullptr;
    return false;
  }
  const std::string before = field->Text();
  // Typed or pasted text takes the selection's place.
  const auto insert = [&](const std::string& text) {
    if (text.empty()) return;
    if (fieldSelected_) field->SetText("");
    field->Insert(text);
  };
  const bool selected = fieldSelected_ && !field->Text().empty();
  if (event.kind == Event::kText) {
    if (Printable(event.character)) insert(Utf8Of(event.character));
  } else {
    switch (event.key) {
      case Key::kBackspace:
        if (selected) field->SetText("");
        else field->Backspace();  // a whole character
        break;
      case Key::kDelete:
        if (selected) field->SetText("");  // nothing follows the caret
        break;
      case Key::kSelectAll: break;
      case Key::kCopy:
        if (selected) backend_.SetClipboardText(field->Text());
        break;
      case Key::kCut:
        if (selected) {
          backend_.SetClipboardText(field->Text());
          field->SetText("");
        }
        break;
      case Key::kPaste: insert(OneLine(backend_.ClipboardText())); break;
      default: break;  // Return and Escape stay with the field
    }
  }
  // Copy keeps the selection, as do Return and Escape; every edit ends it.
  if (event.kind == Event::kText) {
    fieldSelected_ = false;
  } else if (event.key == Key::kSelectAll) {
    fieldSelected_ = true;
  } else if (event.key == Key::kBackspace || event.key == Key::kDelete || event.key == Key::kCut ||
             event.key == Key::kPaste) {
    fieldSelected_ = false;
  }
  if (field->Text() != before) ui_.InvalidateWidget(widget);
  return true;
}

}  // namespace Corvanta::Frontend::Window
