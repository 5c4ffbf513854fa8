// RolloverImageButton: a sheet's button drawn from skin pictures, one for each state (normal,
// rollover under the pointer, clicked while pressed, disabled), or, without pictures, as a plain
// bordered button with its title. A state whose picture is missing shows no picture. The title,
// when set, is drawn centred over the picture.
//
// A disabled button shows its disabled picture, ignores clicks and Return or Escape, and shows no
// rollover; an inactive one shows no rollover either. Setting the pictures sizes the button to
// its normal picture (its top-left corner stays). Main thread only.
#pragma once
#include <functional>
#include <string>

#include "Corvanta/Frontend/Window/Sheet.h"

namespace Corvanta::Frontend::Window {

struct ButtonImageGroup {
  SkinImagePtr normal;
  SkinImagePtr rollover;
  SkinImagePtr clicked;
  SkinImagePtr disabled;
};

class RolloverImageButton final : public SheetControl {
 public:
  enum class State { kNormal, kRollover, kClicked, kDisabled };
  static constexpr float kTitleSize = 13;
  static constexpr uint32_t kTitleColour = 0xFF000000;
  static constexpr uint32_t kDisabledTitleColour = 0xFF909090;

  RolloverImageButton(const RectI& frame, std::string title);

  // setNormalImage:rollover:clicked:disabled: and setImages:.
  void SetNormalImage(SkinImagePtr normal, SkinImagePtr rollover, SkinImagePtr clicked, SkinImagePtr disabled);
  void SetImages(const ButtonImageGroup& images);
  const ButtonImageGroup& Images() const { return images_; }
  bool HasImages() const;
  // The frame's size becomes the normal picture's (nothing without one).
  void FitToContent();

  void SetTitle(std::string title);
  const std::string& Title() const { return title_; }
  // Run by a click released over the button, and by PerformClick.
  void SetAction(std::function<void()> action) { action_ = std::move(action); }
  // Return or Escape: the action, when the button is enabled and shown.
  void PerformClick();

  void SetEnabled(bool enabled);
  bool IsEnabled() const { return enabled_; }
  // Whether rollover pictures are shown.
  void SetActive(bool active);
  // What the button shows now.
  State Shown() const;
  // The picture of the state shown; null when that state has none.
  const SkinImage* ShownImage() const;

  void Draw(Platform::Draw::Frame& frame, Vector2I origin) override;
  // The frame and the picture shown, which is drawn at its own size.
  RectI DrawnBounds() const override;
  bool MouseDown(Vector2I point) override;
  void MouseDragged(Vector2I point) override;
  void MouseUp(Vector2I point) override;
  void MouseMoved(Vector2I point) override;

 private:
  void DrawPlain(Platform::Draw::Frame& frame, const RectI& rect) const;

  ButtonImageGroup images_;
  std::string title_;
  std::function<void()> action_;
  bool enabled_ = true;
  bool active_ = true;
  bool pressed_ = false;  // a press is tracked
  bool inside_ = false;   // the pointer is over the button
};

}  // namespace Corvanta::Frontend::Window
