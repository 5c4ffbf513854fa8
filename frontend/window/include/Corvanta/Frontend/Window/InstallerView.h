// The installer's view: the events of the window become widget presses and widget commands.
// A mouse button pressed and released over one widget runs its command once; a press released
// elsewhere is cancelled. Mouse events stamped before the page appeared are dropped (press and
// release), keys are not. A typed character or a named key runs the command of the widget whose
// hotkey it is. An exposure puts the kept frame on the window again without composing; closing
// the window asks the bridge to quit.
//
// The edit field of a text_entry widget takes the keys once it is clicked, until a click lands
// outside it: characters, Backspace and Delete, Ctrl-A (the whole text selected), Ctrl-X, Ctrl-C
// and Ctrl-V through the backend's clipboard. Meanwhile no key reaches the hotkeys.
//
// The runtime, view and backend are borrowed. Main thread only.
#pragma once
#include <functional>
#include <vector>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Window/WindowView.h"
#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Frontend::Window {

class SheetLayer;

class InstallerView {
 public:
  // Runs the widget's command; its answer tells the key handler whether to refresh the widget
  // states.
  using CommandRunner = std::function<bool(Widget& widget)>;

  // The program's view: the runtime's widget commands (InstallerUI::ExecuteWidgetCommand).
  InstallerView(Platform::Window::Backend& backend, WindowView& view, InstallerUI& ui);
  // Tests run a command of their own in their place.
  InstallerView(Platform::Window::Backend& backend, WindowView& view, InstallerUI& ui, CommandRunner run);

  // One event of the loop's default mode.
  void HandleEvent(const Platform::Window::Event& event);
  // One tick of the page's 60 Hz timer: hover and the cursor follow the mouse (nothing is hovered
  // while another window has the keys), the page advances, the rectangles that changed are
  // composed, and only their bounding box is put on the window. A frame that the tick or the
  // install's frame limiter refused composes and presents nothing, and every dirty widget stays
  // dirty.
  void Frame();
  bool MouseIsDown() const { return mouseIsDown_; }
  // The text_entry widget whose field has the keys; null when none has.
  Widget* FocusedField() const;
  // While a sheet of the layer is up its events go to the layer, and what the page composes
  // beneath is drawn over again. Borrowed; null: no sheets.
  void SetSheetLayer(SheetLayer* sheets) { sheets_ = sheets; }

 private:
  // The hovered widget and the cursor from the mouse, as long as the window has input focus.
  void UpdateHover();
  void MouseDown(const Platform::Window::Event& event);
  void MouseUp(const Platform::Window::Event& event);
  void Key(const Platform::Window::Event& event);
  // A press inside an edit field gives it the keys (true: the press is the field's); any other
  // takes them away (false).
  bool FocusFieldAt(Vector2I point);
  // The focused field's answer to a key or a character; false when no field has focus.
  bool FieldKey(const Platform::Window::Event& event);

  Platform::Window::Backend& backend_;
  WindowView& view_;
  InstallerUI& ui_;
  CommandRunner run_;
  SheetLayer* sheets_ = nullptr;
  bool mouseIsDown_ = false;
  Widget* field_ = nullptr;   // the focused text_entry, valid while the page is fieldPage_
  uint64_t fieldPage_ = 0;    // InstallerUI::ClearCount when it took focus
  bool fieldSelected_ = false;  // its whole text is selected (Ctrl-A)
  std::vector<RectI> composed_;  // kept: a frame allocates nothing once it has grown
};

}  // namespace Corvanta::Frontend::Window
