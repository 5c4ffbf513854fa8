/*
 * Keeps the window's size, title and cursors on top of the platform backend. A cursor picture is
 * loaded, turned into straight RGBA and made into a native cursor that the view owns. The view
 * remembers which cursor it showed last, so that asking for the same one again costs no backend
 * call.
 */
#include "Corvanta/Frontend/Window/WindowView.h"

#include <algorithm>

#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"

namespace Corvanta::Frontend::Window {

class WindowView::WindowCursor final : public Cursor {
 public:
  explicit WindowCursor(std::unique_ptr<Platform::Window::Cursor> native) : native_(std::move(native)) {}
  Platform::Window::Cursor* Native() const { return native_.get(); }

 private:
  std::unique_ptr<Platform::Window::Cursor> native_;
};

namespace {

// Straight R, G, B, A bytes from a decoded picture (24 bits, or 32 bits premultiplied); empty for
// any other depth.
std::vector<uint8_t> StraightRgba(Image& image) {
  const Vector2I size = image.GetSize();
  const uint8_t* pixels = image.GetPixels();
  const uint32_t bits = image.GetBitsPerPixel();
  std::vector<uint8_t> out;
  // Other depths are refused because the loop below knows only steps of 3 and 4 bytes, with rows
  // packed without padding.
  if (!pixels || size.x < 1 || size.y < 1 || (bits != 24 && bits != 32)) return out;
  const size_t count = size_t(size.x) * size_t(size.y);
  out.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* to = &out[i * 4];
    if (bits == 24) {
      to[0] = pixels[i * 3], to[1] = pixels[i * 3 + 1], to[2] = pixels[i * 3 + 2], to[3] = 255;
      continue;
    }
    const uint8_t* from = &pixels[i * 4];
    const uint32_t alpha = from[3];
    // Undoes the premultiplying, rounded to nearest: a colour of 64 at alpha 128 gives (64 * 255 +
    // 64) / 128 = 128. Alpha 0 would divide by zero, so it gives black, and a colour larger than
    // its alpha is capped at 255.
    for (int c = 0; c < 3; ++c)
      to[c] = alpha == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (from[c] * 255u + alpha / 2) / alpha));
    to[3] = uint8_t(alpha);
  }
  return out;
}

}  // namespace

WindowView::WindowView(Platform::Window::Backend& backend) : backend_(backend) {}

WindowView::~WindowView() = default;

void WindowView::SetWindowSize(Vector2I size) {
  frame_ = Platform::Draw::Frame(size.x, size.y);
  // The flag lets only the first size centre the window; later pages resize it without centring it
  // again.
  backend_.SetSize(size, !centred_);
  centred_ = true;
}

void WindowView::SetWindowTitle(const char* title) { backend_.SetTitle(title); }

void WindowView::SetEventAllowedTimeNow() { eventAllowedMs_ = backend_.NowMs(); }

Cursor* WindowView::LoadCursorFromImage(const char* path) {
  ImageLoader loader = path ? GetImageLoader(path) : nullptr;
  std::unique_ptr<Image> image = loader ? loader(path) : nullptr;
  if (!image) return nullptr;
  const std::vector<uint8_t> rgba = StraightRgba(*image);
  if (rgba.empty()) return nullptr;
  const Vector2I size = image->GetSize();
  std::unique_ptr<Platform::Window::Cursor> native = backend_.MakeCursor(rgba.data(), size.x, size.y);
  if (!native) return nullptr;
  cursors_.push_back(std::make_unique<WindowCursor>(std::move(native)));
  // The caller gets a borrowed pointer and must not delete it.
  return cursors_.back().get();
}

void WindowView::SetArrowCursor() {
  if (arrowShown_) return;
  backend_.ShowCursor(nullptr);
  arrowShown_ = true;
  current_ = nullptr;
}

void WindowView::SetCurrentCursor(Cursor* cursor) {
  // After the arrow was shown, even the same cursor has to be sent again. The cast below requires
  // a cursor that came from LoadCursorFromImage.
  if (!cursor || (cursor == current_ && !arrowShown_)) return;
  backend_.ShowCursor(static_cast<WindowCursor*>(cursor)->Native());
  current_ = cursor;
  arrowShown_ = false;
}

}  // namespace Corvanta::Frontend::Window
