// The window backend: the one window of the installer, its input and its cursors, behind one
// interface with two implementations: SDL2 (SdlBackend.h) and a fake whose events are injected
// and whose presented frames are read back (FakeBackend.h).
//
// Coordinates are the page's: origin at the window's top left, y growing downwards. Event stamps
// and NowMs are milliseconds on the backend's own clock (SDL's ticks, or the fake's counter).
// A backend belongs to the main thread, except Wake, which any thread may call.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Draw/Geometry.h"

namespace Corvanta::Platform::Window {

using Draw::RectI;
using Draw::Vector2I;

// Keys that come as key events; characters come as text (Event::kText).
enum class Key : uint32_t {
  kNone = 0,
  kEscape,
  kReturn,
  kBackspace,
  kDelete,
  kCut,        // Ctrl-X
  kCopy,       // Ctrl-C
  kPaste,      // Ctrl-V
  kSelectAll,  // Ctrl-A
  kQuit,            // Ctrl-Q
  kCloseWindow,     // Ctrl-W
  kMinimiseWindow,  // Ctrl-M
};

struct Event {
  enum Kind : uint32_t {
    kMouseDown,  // the left button, at point
    kMouseUp,    // the left button, at point
    kMouseMove,  // the pointer moved over the window, to point
    kKey,        // key
    kText,       // character: one Unicode code point typed (text of several comes as several)
    kFocus,      // the window took or lost input focus (focused)
    kShown,      // the window was shown or restored (shown), or hidden or minimised
    kExposed,    // part of the window must be shown again from the kept frame
    kClose,      // the user closed the window
    kWake,       // Wake was called
    kDrop,       // a file was dropped on the window (path)
    kWheel,      // the mouse wheel turned by wheelSteps, with the pointer at point
  };
  Kind kind = kWake;
  uint64_t timeMs = 0;
  Vector2I point;
  Key key = Key::kNone;
  uint32_t character = 0;
  bool focused = false;
  std::string path;
  bool shown = false;
  // Whole steps of the wheel: positive towards the user (the text moves up, as when scrolling
  // down), whatever way the desktop has the wheel turn.
  int32_t wheelSteps = 0;
};

// A cursor a backend made; opaque to everyone else. The maker owns it.
class Cursor {
 public:
  virtual ~Cursor() = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Makes the window, hidden until its first SetSize. False (and *error says why) when there is
  // no display or the window cannot be made.
  [[nodiscard]] virtual bool Create(const char* title, std::string* error) = 0;
  // The window's content takes the size, not resizable, and is shown, raised and given input
  // focus; with centre it is also centred on its screen.
  virtual void SetSize(Vector2I size, bool centre) = 0;
  virtual void SetTitle(const char* title) = 0;
  // Puts the rectangle of the frame (clamped to it) on the window. The frame has the window's size.
  virtual void Present(const Draw::Frame& frame, const RectI& rect) = 0;

  virtual bool HasInputFocus() = 0;
  // The mouse position in window coordinates (may lie outside the window).
  virtual Vector2I MousePosition() = 0;
  // The next event, waiting at most timeoutMs (0: only what is there); false when none came.
  [[nodiscard]] virtual bool WaitEvent(uint64_t timeoutMs, Event* out) = 0;
  // Ends a WaitEvent of the main thread with an Event::kWake. Any thread.
  virtual void Wake() = 0;
  // The clock of the event stamps.
  virtual uint64_t NowMs() = 0;

  // A colour cursor of straight (not premultiplied) R, G, B, A bytes, rows top to bottom, with its
  // hot spot at (0, 0); null when the backend cannot make it.
  virtual std::unique_ptr<Cursor> MakeCursor(const uint8_t* rgba, int32_t width, int32_t height) = 0;
  // Shows the cursor (made by this backend), or the arrow for null.
  virtual void ShowCursor(Cursor* cursor) = 0;

  virtual void Minimise() = 0;
  // Raises the window above the others and gives it input focus.
  virtual void Raise() = 0;
  // Asks the desktop to draw the user's attention to the window.
  virtual void Flash() = 0;

  // The clipboard's text ("" when it holds none), and replacing it.
  virtual std::string ClipboardText() = 0;
  virtual void SetClipboardText(const std::string& text) = 0;
};

}  // namespace Corvanta::Platform::Window
