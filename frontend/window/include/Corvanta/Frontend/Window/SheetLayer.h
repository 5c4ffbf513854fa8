// The sheet layer: the installer's sheets, drawn by us inside the window over the page. A sheet
// hangs from the window's top edge, centred across it. Begin and End stand for the platform's
// beginning and ending of a sheet.
//
// At most one modal sheet is up at a time: a modal Begin runs the loop's modal mode (the page's
// timer pauses; the modal timers and the posted calls run) until End takes that sheet down, and
// returns then. A modal Begin that comes while another modal sheet is up (a posted call run by
// that sheet's loop) waits in the modal mode until that one has ended, then shows its own. A
// modeless sheet (the progress sheet) returns at once; the program's loop goes on, and a modal
// sheet that comes goes over it, the modeless one staying beneath. Whenever a sheet is up, the
// input goes to the top sheet, never to the page; clicks beside it are dropped, and closing the
// window is refused while a modal sheet is up (the sheet must be answered first).
//
// The layer keeps what lies under each sheet, kept up to date when the page composes beneath
// (PageComposed), so that a sheet that ends or shrinks gives the page back without composing it
// again. The loop, backend and view are borrowed and must outlive the layer; sheets are the
// callers' and must stay alive while they are up (a sheet that goes is taken down first).
// Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/Sheet.h"
#include "Corvanta/Frontend/Window/WindowView.h"

namespace Corvanta::Frontend::Window {

class SheetLayer {
 public:
  enum class Mode { kModal, kModeless };

  // What the UI trace says of a button: its rectangle in window coordinates and whether it acts.
  struct ButtonTrace {
    std::string title;
    RectI rect;
    bool enabled = false;
    bool hidden = false;
  };
  struct SheetTrace {
    std::string name;
    RectI rect;  // window coordinates
    bool modal = false;
    std::vector<ButtonTrace> buttons;  // in the order the sheet holds them
  };

  // The window's size for a sheet that comes before any page gave it one (larger for a larger
  // sheet), so that the sheet can be seen and answered.
  static constexpr Vector2I kWindowWithoutPage{640, 480};

  SheetLayer(RunLoop& loop, Platform::Window::Backend& backend, WindowView& view);
  // Takes every sheet down.
  ~SheetLayer();
  SheetLayer(const SheetLayer&) = delete;
  SheetLayer& operator=(const SheetLayer&) = delete;

  // Shows the sheet on top (a sheet already up stays where it is). Modal: returns once it has
  // ended; modeless: at once.
  void Begin(Sheet& sheet, Mode mode);
  // Takes the sheet down and shows what lay under it; nothing for a sheet that is not up.
  void End(Sheet& sheet);

  bool HasSheets() const { return !entries_.empty(); }
  bool ModalIsUp() const;
  // The sheet that takes the input; null when none is up.
  Sheet* Top() const { return entries_.empty() ? nullptr : entries_.back().sheet; }
  // Where the sheet is shown, in window coordinates; empty when it is not up.
  RectI SheetRect(const Sheet& sheet) const;

  // An event of the loop: true when the layer took it (some sheet is up), false when it is the
  // page's. Mouse points are turned into the top sheet's coordinates.
  bool HandleEvent(const Platform::Window::Event& event);
  // The page has composed the rectangle (window coordinates) into the frame: the sheets over it
  // are drawn there again. The caller presents the rectangle.
  void PageComposed(const RectI& rect);
  // Draws the sheets that changed or moved and presents what changed: a sheet whose controls
  // alone changed only where they were and are drawn. Events and modal steps do it themselves;
  // others call it after changing a modeless sheet.
  void Refresh();

  // The sheets from the bottom up, for the UI trace.
  std::vector<SheetTrace> Trace() const;
  // Told of each sheet when it comes up or its trace changes (up), and when it ends (not up).
  using Observer = std::function<void(const SheetTrace& trace, bool up)>;
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  struct Entry {
    Sheet* sheet;
    Mode mode;
    RectI rect;                     // where it was drawn (window coordinates)
    Platform::Draw::Frame beneath;  // what lies under rect, rect's size
    std::string traced;             // the last trace told to the observer
  };

  RectI PlaceOf(const Sheet& sheet) const;
  // Undoes the sheets from the top down to index, then draws those from index up again in their
  // current places, and presents what changed.
  void Rebuild(size_t index);
  void Draw(Entry& entry, const RectI& clip);
  // The sheets from index up drawn again over the rectangle (window coordinates), what lies
  // beneath each taken from the frame first.
  void DrawOver(size_t index, const RectI& rect);
  // When the view has a new frame, every sheet drawn into it afresh; true then.
  bool RedrawInNewFrame();
  size_t IndexOf(const Sheet& sheet) const;
  SheetTrace TraceOf(const Entry& entry) const;
  void TellObserver();

  RunLoop& loop_;
  Platform::Window::Backend& backend_;
  WindowView& view_;
  std::vector<Entry> entries_;  // bottom first
  Observer observer_;
  // The view's frame that the sheets were last drawn into: a new one (a page of another size)
  // has none of them.
  Vector2I frameSize_;
  const uint32_t* framePixels_ = nullptr;
};

// The fields of the sheet's line in the UI trace: "sheet", its name, "modal" or "modeless", its
// rectangle "LEFT TOP RIGHT BOTTOM", then for each button that is shown "button LEFT TOP RIGHT
// BOTTOM enabled|disabled LABEL".
std::vector<std::string> SheetTraceFields(const SheetLayer::SheetTrace& trace);
// The fields joined by tabs.
std::string FormatSheetTrace(const SheetLayer::SheetTrace& trace);

}  // namespace Corvanta::Frontend::Window
