// SheetField: a sheet's one-line text field, white with a grey border, its text in the fallback
// face. An editable field takes the focus: typed characters go in at the caret, Backspace takes
// the character before it, paste inserts the clipboard's text (its first line), copy and cut take
// the whole text. A read-only field only shows its text. Each change of the text runs the change
// handler. The model is the pages' EditField. Main thread only.
#pragma once
#include <functional>
#include <string>

#include "Corvanta/Frontend/Pages/EditField.h"
#include "Corvanta/Frontend/Window/Sheet.h"

namespace Corvanta::Frontend::Window {

class SheetField final : public SheetControl {
 public:
  static constexpr float kTextSize = 12;
  static constexpr uint32_t kTextColour = 0xFF000000;

  SheetField(const RectI& frame, bool editable);

  const std::string& Text() const { return edit_.Text(); }
  // Runs no change handler.
  void SetText(std::string text);
  void SetEditable(bool editable);
  bool IsEditable() const { return editable_; }
  void SetChangeHandler(std::function<void()> changed) { changed_ = std::move(changed); }
  size_t Caret() const { return edit_.Caret(); }

  void Draw(Platform::Draw::Frame& frame, Vector2I origin) override;
  bool MouseDown(Vector2I point) override;
  bool TakesFocus() const override { return editable_ && !IsHidden(); }
  void Key(const Platform::Window::Event& event, Platform::Window::Backend& backend) override;

 private:
  EditField edit_;
  bool editable_;
  std::function<void()> changed_;
};

}  // namespace Corvanta::Frontend::Window
