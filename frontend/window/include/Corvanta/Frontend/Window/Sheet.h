// A sheet: a panel that the sheet layer (SheetLayer.h) hangs from the window's top edge over the
// page, with its background and its controls, which the layer draws into the window's frame.
// SheetControl is what every control of a sheet is: a model with a frame in the sheet's
// coordinates (origin at the sheet's top left, y growing downwards) that draws itself and takes
// the mouse and, when focused, the keys.
//
// A sheet owns its controls. Return presses the default button and Escape the cancel button (the
// second one), when they are set, shown and enabled. A sheet that goes while it is up is taken
// down first. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/SkinImage.h"
#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Frontend::Window {

class RolloverImageButton;
class Sheet;
class SheetLayer;

class SheetControl {
 public:
  SheetControl() = default;
  explicit SheetControl(const RectI& frame) : frame_(frame) {}
  virtual ~SheetControl() = default;
  SheetControl(const SheetControl&) = delete;
  SheetControl& operator=(const SheetControl&) = delete;

  // In the sheet's coordinates.
  const RectI& Frame() const { return frame_; }
  void SetFrame(const RectI& frame);
  bool IsHidden() const { return hidden_; }
  void SetHidden(bool hidden);
  // The sheet that holds the control; null before it is added.
  Sheet* GetSheet() const { return sheet_; }

  // Draws the control with the sheet's top-left corner at origin (window coordinates). The
  // frame's clip is the part of the sheet being drawn.
  virtual void Draw(Platform::Draw::Frame& frame, Vector2I origin) = 0;
  // Where Draw may put pixels, in the sheet's coordinates: the frame, unless the control draws
  // beyond it (pictures of their own size). A change redraws the sheet there and where the
  // control was last drawn.
  virtual RectI DrawnBounds() const { return frame_; }
  // For a control that may draw anywhere on its sheet: a change redraws the whole sheet.
  static constexpr RectI kAnywhere{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
  // The mouse, in the sheet's coordinates. A press over the control that it answers true to is
  // tracked: its moves and its release go to this control until the release.
  virtual bool MouseDown(Vector2I point) { return false; }
  virtual void MouseDragged(Vector2I point) {}
  virtual void MouseUp(Vector2I point) {}
  // The pointer moved while no press is tracked (hover); point may lie outside the control.
  virtual void MouseMoved(Vector2I point) {}
  // The wheel turned with the pointer over the control (steps as Event::wheelSteps).
  virtual void MouseWheel(int32_t steps) {}
  // A control that takes the focus gets the sheet's keys and text that no button takes.
  virtual bool TakesFocus() const { return false; }
  virtual void Key(const Platform::Window::Event& event, Platform::Window::Backend& backend) {}

 protected:
  // Asks for the control to be drawn again, where it was last drawn and where it is now.
  void Changed();

 private:
  friend class Sheet;
  Sheet* sheet_ = nullptr;
  RectI frame_;
  bool hidden_ = false;
  bool changed_ = false;  // since the sheet was last drawn
  RectI drawn_;           // DrawnBounds when it was last drawn; empty while hidden
};

class Sheet {
 public:
  // The sheet's background where no skin picture covers it.
  static constexpr uint32_t kBackgroundColour = 0xFFECECEC;
  static constexpr uint32_t kBorderColour = 0xFF808080;

  // name: how the UI trace calls the sheet ("error", "disc", "licence", ...).
  Sheet(std::string name, Vector2I size);
  virtual ~Sheet();
  Sheet(const Sheet&) = delete;
  Sheet& operator=(const Sheet&) = delete;

  const std::string& Name() const { return name_; }
  Vector2I Size() const { return size_; }
  // The layer draws the sheet again in its new size (and the page where it no longer is).
  void SetSize(Vector2I size);
  // Drawn at the sheet's top left, over the background colour; null: the colour alone.
  void SetBackground(SkinImagePtr image);

  // Takes the control; the sheet draws its controls in the order added, later ones on top.
  template <typename T>
  T& Add(std::unique_ptr<T> control) {
    T& added = *control;
    Adopt(std::move(control));
    return added;
  }
  const std::vector<std::unique_ptr<SheetControl>>& Controls() const { return controls_; }
  // The buttons of Return and Escape; null for none. Buttons of this sheet.
  void SetDefaultButton(RolloverImageButton* button) { defaultButton_ = button; }
  void SetCancelButton(RolloverImageButton* button) { cancelButton_ = button; }
  RolloverImageButton* DefaultButton() const { return defaultButton_; }
  RolloverImageButton* CancelButton() const { return cancelButton_; }
  // The control that gets the keys: one of this sheet's that takes the focus, or null.
  void SetFocus(SheetControl* control);
  SheetControl* Focus() const { return focus_; }

  // Whether the layer shows it, and which layer.
  bool IsUp() const { return layer_ != nullptr; }
  SheetLayer* Layer() const { return layer_; }
  // Drawn again, whole, at the layer's next refresh.
  void MarkDirty() { dirty_ = true; }
  // Whether the next refresh draws some of it again (all of it, or where controls changed).
  bool IsDirty() const { return dirty_ || controlsChanged_; }
  // Where the controls that changed since the sheet was last drawn were and are drawn (the
  // sheet's coordinates, within the sheet); empty when none changed.
  RectI ChangedArea() const;

  // The background, its border and the controls, with the sheet's top-left corner at origin.
  virtual void Draw(Platform::Draw::Frame& frame, Vector2I origin);
  // An input event, its point in the sheet's coordinates. Events that are not mouse, wheel, key or
  // text events are ignored. The wheel goes to the control under the pointer.
  void HandleEvent(const Platform::Window::Event& event, Vector2I point, Platform::Window::Backend& backend);

 private:
  friend class SheetLayer;
  friend class SheetControl;
  void Adopt(std::unique_ptr<SheetControl> control);
  // The sheet has been drawn as it stands: no change is pending.
  void Drawn();
  void Key(const Platform::Window::Event& event, Platform::Window::Backend& backend);
  SheetControl* ControlAt(Vector2I point) const;

  std::string name_;
  Vector2I size_;
  SkinImagePtr background_;
  std::vector<std::unique_ptr<SheetControl>> controls_;
  RolloverImageButton* defaultButton_ = nullptr;
  RolloverImageButton* cancelButton_ = nullptr;
  SheetControl* focus_ = nullptr;
  SheetControl* tracking_ = nullptr;  // the control a press went to, until its release
  SheetLayer* layer_ = nullptr;
  bool dirty_ = true;            // the whole sheet is drawn again
  bool controlsChanged_ = false;  // some control's ChangedArea is drawn again
};

}  // namespace Corvanta::Frontend::Window
