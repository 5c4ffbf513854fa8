// A view without a window: it keeps the frame pages are composed into and records what a window
// would have been told (size, title, the time from which mouse events count, the cursor shown,
// minimising), so that tests and headless runs see what the page shows. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Frontend {

class HeadlessView final : public View {
 public:
  // A cursor of this view: the arrow, or one made from a picture file.
  class FileCursor final : public Cursor {
   public:
    explicit FileCursor(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }  // "" for the arrow

   private:
    std::string path_;
  };

  HeadlessView();
  ~HeadlessView() override;

  void SetWindowSize(Vector2I size) override;
  void SetWindowTitle(const char* title) override;
  void SetEventAllowedTimeNow() override;
  Platform::Draw::Frame& GetFrame() override { return frame_; }
  int32_t GetViewHeight() override { return frame_.Height(); }
  // A picture the image decoders read (outside the image cache).
  Cursor* LoadCursorFromImage(const char* path) override;
  void SetArrowCursor() override;
  void SetCurrentCursor(Cursor* cursor) override;
  void Minimise() override { ++minimised_; }

  // What was recorded.
  Vector2I WindowSize() const { return size_; }
  int32_t WindowSizeCalls() const { return sizeCalls_; }
  bool Centred() const { return centred_; }
  const std::string& Title() const { return title_; }
  // The frontend clock's time of the last SetEventAllowedTimeNow (0 before any) and their count.
  uint64_t EventAllowedTimeMs() const { return eventAllowedMs_; }
  int32_t EventAllowedCalls() const { return eventAllowedCalls_; }
  // The cursor shown: null before any, else Arrow() or one of LoadCursorFromImage.
  const Cursor* CurrentCursor() const { return current_; }
  const Cursor* Arrow() const { return &arrow_; }
  // How many times the shown cursor changed.
  int32_t CursorChanges() const { return cursorChanges_; }
  int32_t Minimised() const { return minimised_; }

 private:
  Platform::Draw::Frame frame_;
  Vector2I size_;
  int32_t sizeCalls_ = 0;
  bool centred_ = false;
  std::string title_;
  uint64_t eventAllowedMs_ = 0;
  int32_t eventAllowedCalls_ = 0;
  FileCursor arrow_{""};
  std::vector<std::unique_ptr<FileCursor>> cursors_;
  const Cursor* current_ = nullptr;
  int32_t cursorChanges_ = 0;
  int32_t minimised_ = 0;
};

}  // namespace Corvanta::Frontend
