// The view: the page runtime's one link to the screen. The window, its frame and its cursors sit
// behind this interface; the runtime and the page's composition reach them only through it.
// HeadlessView (HeadlessView.h) draws into a frame without a window; the window's view puts the
// same frame on screen.
//
// Coordinates are page coordinates: origin at the top left, y growing downwards. A view is used
// on the main thread only.
#pragma once
#include <cstdint>

#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Platform::Draw {
class Frame;
}

namespace Corvanta::Frontend {

class Image;

// A cursor a view made (LoadCursorFromImage); opaque to everyone else.
class Cursor {
 public:
  virtual ~Cursor() = default;
};

// An edit box a view placed over a text_entry widget; opaque to everyone else. The widget owns it.
class NativeControl {
 public:
  virtual ~NativeControl() = default;
};

class View {
 public:
  virtual ~View() = default;

  // The window takes the page's size; the first call also centres it. The frame is resized (black).
  virtual void SetWindowSize(Vector2I size) = 0;
  virtual void SetWindowTitle(const char* title) = 0;
  // Mouse events stamped before now are dropped from here on (a new page is up); keys are not.
  virtual void SetEventAllowedTimeNow() = 0;

  // The frame pages are composed into.
  virtual Platform::Draw::Frame& GetFrame() = 0;
  // The view's height in pixels.
  virtual int32_t GetViewHeight() = 0;
  // Draws the source rectangle of the picture (its own coordinates, top row 0) with its top-left
  // corner at origin, at the opacity; a null picture fills the rectangle's place with black.
  // Default: BlitImage into GetFrame().
  virtual void Blit(Image* image, Vector2I origin, const RectI& source, uint8_t opacity);
  // A rectangle of the frame has been composed. Default: nothing.
  virtual void FlushRect(const RectI& rect);

  // The cursor of a picture file (hot spot at its top-left corner); null when the picture
  // cannot be read. The view owns it until the view goes.
  virtual Cursor* LoadCursorFromImage(const char* path) = 0;
  // Each does nothing when its cursor is already the current one; a null cursor does nothing.
  virtual void SetArrowCursor() = 0;
  virtual void SetCurrentCursor(Cursor* cursor) = 0;

  virtual void Minimise() = 0;
};

}  // namespace Corvanta::Frontend
