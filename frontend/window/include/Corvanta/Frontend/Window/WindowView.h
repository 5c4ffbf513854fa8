// The page runtime's view on a window backend: the frame pages are composed into, put on the
// window by rectangle; the window's size (centred at the first size only), title and minimising;
// the time from which mouse events count; and cursors made from picture files.
//
// The backend is borrowed and must outlive the view. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Platform/Draw/Frame.h"
#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Frontend::Window {

class WindowView final : public View {
 public:
  explicit WindowView(Platform::Window::Backend& backend);
  ~WindowView() override;

  // The frame takes the size (black) and so does the window, which is centred the first time.
  void SetWindowSize(Vector2I size) override;
  void SetWindowTitle(const char* title) override;
  // From now on mouse events stamped earlier (on the backend's clock) are dropped.
  void SetEventAllowedTimeNow() override;
  Platform::Draw::Frame& GetFrame() override { return frame_; }
  int32_t GetViewHeight() override { return frame_.Height(); }
  // Decodes the picture with the image decoders, outside the image cache, into a colour cursor
  // with its hot spot at the top-left corner; null when it cannot be decoded or made.
  Cursor* LoadCursorFromImage(const char* path) override;
  // No backend call when the cursor is already the one shown; a cursor is one this view made.
  void SetArrowCursor() override;
  void SetCurrentCursor(Cursor* cursor) override;
  void Minimise() override { backend_.Minimise(); }

  // Puts the rectangle of the frame on the window (an exposure shows the kept frame again).
  void Present(const RectI& rect) { backend_.Present(frame_, rect); }
  uint64_t EventAllowedMs() const { return eventAllowedMs_; }

 private:
  class WindowCursor;

  Platform::Window::Backend& backend_;
  Platform::Draw::Frame frame_;
  bool centred_ = false;
  uint64_t eventAllowedMs_ = 0;
  std::vector<std::unique_ptr<WindowCursor>> cursors_;
  const Cursor* current_ = nullptr;  // null before any
  bool arrowShown_ = false;
};

}  // namespace Corvanta::Frontend::Window
