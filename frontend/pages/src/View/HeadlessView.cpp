#include "Corvanta/Frontend/Pages/HeadlessView.h"

#include "Corvanta/Frontend/Resources/Clock.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"

namespace Corvanta::Frontend {

HeadlessView::HeadlessView() = default;
HeadlessView::~HeadlessView() = default;

void HeadlessView::SetWindowSize(Vector2I size) {
  ++sizeCalls_;
  centred_ = true;  // the first call centres; later ones leave the place alone
  size_ = size;
  frame_ = Platform::Draw::Frame(size.x, size.y);
}

void HeadlessView::SetWindowTitle(const char* title) { title_ = title ? title : ""; }

void HeadlessView::SetEventAllowedTimeNow() {
  eventAllowedMs_ = NowMs();
  ++eventAllowedCalls_;
}

Cursor* HeadlessView::LoadCursorFromImage(const char* path) {
  // The cursor belongs to the view, not to the image cache: the picture is decoded for the look
  // only and let go at once.
  ImageLoader loader = path ? GetImageLoader(path) : nullptr;
  if (!loader || !loader(path)) return nullptr;
  cursors_.push_back(std::make_unique<FileCursor>(path));
  return cursors_.back().get();
}

void HeadlessView::SetArrowCursor() { SetCurrentCursor(&arrow_); }

void HeadlessView::SetCurrentCursor(Cursor* cursor) {
  if (!cursor || cursor == current_) return;
  current_ = cursor;
  ++cursorChanges_;
}

}  // namespace Corvanta::Frontend
