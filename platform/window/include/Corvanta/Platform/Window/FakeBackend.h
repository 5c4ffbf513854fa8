// A backend without a display: events are injected, the frames it was given are read back, and
// every call to it is recorded, so that the view and the run loop are tested without a window.
// Its clock is a counter: a WaitEvent that finds nothing moves it on by the whole time-out (the
// loop's wait passes at once) and counts the wait.
//
// The main thread drives it; Wake and Inject may come from any thread.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Platform/Window/Backend.h"

namespace Corvanta::Platform::Window {

class FakeBackend final : public Backend {
 public:
  // A cursor of this backend: the pixels it was made from.
  class FakeCursor final : public Cursor {
   public:
    FakeCursor(const uint8_t* rgba, int32_t width, int32_t height);
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    const std::vector<uint8_t>& Pixels() const { return pixels_; }

   private:
    int32_t width_;
    int32_t height_;
    std::vector<uint8_t> pixels_;
  };

  FakeBackend() = default;

  bool Create(const char* title, std::string* error) override;
  void SetSize(Vector2I size, bool centre) override;
  void SetTitle(const char* title) override { title_ = title ? title : ""; }
  // Copies the rectangle into Screen() and records it.
  void Present(const Draw::Frame& frame, const RectI& rect) override;
  bool HasInputFocus() override { return focus_; }
  Vector2I MousePosition() override { return mouse_; }
  bool WaitEvent(uint64_t timeoutMs, Event* out) override;
  void Wake() override;
  uint64_t NowMs() override;
  std::unique_ptr<Cursor> MakeCursor(const uint8_t* rgba, int32_t width, int32_t height) override;
  void ShowCursor(Cursor* cursor) override;
  void Minimise() override { ++minimised_; }
  void Raise() override { ++raised_; }
  void Flash() override { ++flashes_; }
  std::string ClipboardText() override { return clipboard_; }
  void SetClipboardText(const std::string& text) override { clipboard_ = text; }

  // --- What the test does. Inject queues an event (any thread); an event stamped 0 gets NowMs.
  void Inject(Event event);
  void SetInputFocus(bool focus) { focus_ = focus; }
  void MoveMouse(Vector2I point) { mouse_ = point; }
  void AdvanceMs(uint64_t ms);
  // Create answers false from now on (no display).
  void SetCreateFails(bool fails) { createFails_ = fails; }

  // --- What was recorded.
  bool Created() const { return created_; }
  const std::string& Title() const { return title_; }
  Vector2I Size() const { return size_; }
  int32_t SizeCalls() const { return sizeCalls_; }
  int32_t Centred() const { return centred_; }
  // What the window shows: the presented rectangles of the frames (black elsewhere).
  const Draw::Frame& Screen() const { return screen_; }
  const std::vector<RectI>& Presented() const { return presented_; }
  void ClearPresented() { presented_.clear(); }
  // The cursor shown: null for the arrow (also before any).
  const Cursor* ShownCursor() const { return shown_; }
  int32_t CursorCalls() const { return cursorCalls_; }
  int32_t Minimised() const { return minimised_; }
  int32_t Raised() const { return raised_; }
  int32_t Flashes() const { return flashes_; }
  // The waits that found nothing, and the waits in all.
  int32_t EmptyWaits() const { return emptyWaits_; }
  int32_t Waits() const { return waits_; }

 private:
  bool created_ = false;
  bool createFails_ = false;
  std::string title_;
  Vector2I size_;
  int32_t sizeCalls_ = 0;
  int32_t centred_ = 0;
  Draw::Frame screen_;
  std::vector<RectI> presented_;
  bool focus_ = true;
  Vector2I mouse_;
  const Cursor* shown_ = nullptr;
  int32_t cursorCalls_ = 0;
  int32_t minimised_ = 0;
  int32_t raised_ = 0;
  int32_t flashes_ = 0;
  std::string clipboard_;
  int32_t emptyWaits_ = 0;
  int32_t waits_ = 0;

  std::mutex mutex_;        // guards the three below
  std::deque<Event> events_;
  bool woken_ = false;
  uint64_t nowMs_ = 1000;  // not 0, so that a stamp of 0 means "now"
};

}  // namespace Corvanta::Platform::Window
