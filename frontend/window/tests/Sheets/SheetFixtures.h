// What the sheet tests share: a window on the fake backend with its loop and layer, solid skin
// pictures, and events at points.
#pragma once
#include <cstdint>
#include <memory>

#include "Corvanta/Frontend/Resources/Test/PictureFixtures.h"
#include "Corvanta/Frontend/Window/RunLoop.h"
#include "Corvanta/Frontend/Window/SheetLayer.h"
#include "Corvanta/Frontend/Window/SkinImage.h"
#include "Corvanta/Frontend/Window/WindowView.h"
#include "Corvanta/Platform/Window/FakeBackend.h"

namespace Corvanta::Frontend::Window::Test {

using Platform::Window::Event;
using Platform::Window::FakeBackend;
using Platform::Window::Key;

// A picture of one colour (opaque 0xFFRRGGBB).
inline SkinImagePtr Solid(int32_t width, int32_t height, uint32_t colour) {
  return SkinImage::Decode(Frontend::Test::EncodePng(Frontend::Test::Pixels(width, height, colour)), "solid.png");
}

inline Event MouseAt(Event::Kind kind, Vector2I point) {
  Event event;
  event.kind = kind;
  event.point = point;
  return event;
}

inline Event KeyEvent(Key key) {
  Event event;
  event.kind = Event::kKey;
  event.key = key;
  return event;
}

inline Event TextEvent(uint32_t character) {
  Event event;
  event.kind = Event::kText;
  event.character = character;
  return event;
}

// An 800 x 600 window whose page is one colour.
struct SheetWindow {
  static constexpr uint32_t kPage = 0xFF203040;

  SheetWindow() : loop(backend), view(backend), layer(loop, backend, view) {
    view.SetWindowSize({800, 600});
    view.GetFrame().Fill(view.GetFrame().Bounds(), kPage);
    view.Present(view.GetFrame().Bounds());
  }
  // A click (press and release) at the point, queued.
  void Click(Vector2I point) {
    backend.Inject(MouseAt(Event::kMouseDown, point));
    backend.Inject(MouseAt(Event::kMouseUp, point));
  }
  uint32_t Screen(int32_t x, int32_t y) const { return backend.Screen().At(x, y); }

  FakeBackend backend;
  RunLoop loop;
  WindowView view;
  SheetLayer layer;
};

}  // namespace Corvanta::Frontend::Window::Test
