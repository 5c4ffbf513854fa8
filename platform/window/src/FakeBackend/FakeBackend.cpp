/*
 * Keeps queued events, a wake flag and a clock behind one mutex, while the records of window calls
 * are plain fields for the driving thread. Inject fills the queue and Wake sets the flag;
 * WaitEvent serves the queue first, then the flag, and otherwise advances the clock without
 * sleeping. Present copies pixels into the screen frame that SetSize replaces when the size
 * changes.
 */
#include "Corvanta/Platform/Window/FakeBackend.h"

#include <cstring>

namespace Corvanta::Platform::Window {

FakeBackend::FakeCursor::FakeCursor(const uint8_t* rgba, int32_t width, int32_t height)
    : width_(width), height_(height), pixels_(rgba, rgba + size_t(width) * size_t(height) * 4) {}

bool FakeBackend::Create(const char* title, std::string* error) {
  if (createFails_) {
    if (error) *error = "no display";
    return false;
  }
  created_ = true;
  SetTitle(title);
  return true;
}

void FakeBackend::SetSize(Vector2I size, bool centre) {
  ++sizeCalls_;
  if (centre) ++centred_;
  // A repeated size is counted but keeps the pixels already presented.
  if (size == size_ && screen_.Width() == size.x) return;
  size_ = size;
  screen_ = Draw::Frame(size.x, size.y);
}

void FakeBackend::Present(const Draw::Frame& frame, const RectI& rect) {
  RectI r = Draw::Intersect(Draw::Intersect(rect, frame.Bounds()), screen_.Bounds());
  // Records the rectangle as asked for, before clipping, even when nothing of it gets copied.
  presented_.push_back(rect);
  if (r.IsEmpty()) return;
  for (int32_t y = r.top; y < r.bottom; ++y)
    std::memcpy(screen_.Row(y) + r.left, frame.Row(y) + r.left, size_t(r.Width()) * sizeof(uint32_t));
}

bool FakeBackend::WaitEvent(uint64_t timeoutMs, Event* out) {
  std::lock_guard<std::mutex> lock(mutex_);
  ++waits_;
  if (!events_.empty()) {
    *out = events_.front();
    events_.pop_front();
    return true;
  }
  if (woken_) {
    woken_ = false;
    *out = Event{};
    out->kind = Event::kWake;
    out->timeMs = nowMs_;
    return true;
  }
  ++emptyWaits_;
  // An empty wait of 50 ms at 1000 leaves the clock at 1050.
  nowMs_ += timeoutMs;
  return false;
}

void FakeBackend::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A flag, not a count: several wakes before a wait give one kWake.
  woken_ = true;
}

uint64_t FakeBackend::NowMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return nowMs_;
}

void FakeBackend::AdvanceMs(uint64_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  nowMs_ += ms;
}

void FakeBackend::Inject(Event event) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (event.timeMs == 0) event.timeMs = nowMs_;
  events_.push_back(event);
}

std::unique_ptr<Cursor> FakeBackend::MakeCursor(const uint8_t* rgba, int32_t width, int32_t height) {
  if (!rgba || width < 1 || height < 1) return nullptr;
  return std::make_unique<FakeCursor>(rgba, width, height);
}

void FakeBackend::ShowCursor(Cursor* cursor) {
  ++cursorCalls_;
  // Only borrowed: the caller keeps the cursor alive while ShownCursor is in use.
  shown_ = cursor;
}

}  // namespace Corvanta::Platform::Window
