// MessageList: the error sheet's list of results, each a level icon ("Error", "Warning" or
// "Message", pictures of our own) and its message broken into lines, in grey on white, its links
// blue and underlined; a short gap parts the results. A list taller than its frame scrolls: a
// click on the bar at its right side moves it a page up or down. A click on a link opens it
// through the opener. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/Sheet.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Frontend::Window {

class MessageList final : public SheetControl {
 public:
  enum class Icon { kMessage, kWarning, kError };
  struct Item {
    Icon icon;
    std::string message;
  };
  static constexpr float kTextSize = 12;
  static constexpr uint32_t kTextColour = 0xFF808080;  // grey 0.5
  static constexpr uint32_t kLinkColour = 0xFF0000FF;
  static constexpr int32_t kIconSide = 16;
  static constexpr int32_t kScrollBarWidth = 12;

  using Opener = std::function<void(const std::string& address)>;

  MessageList(const RectI& frame, Opener opener) : SheetControl(frame), opener_(std::move(opener)) {}

  // "Message" for success, message and cancel, "Warning" for a warning, "Error" for an error.
  static Icon IconOf(int32_t level);
  // The results that have a message, in order, each with its icon.
  void SetResults(const std::vector<Installer::InstallerStatus>& results);
  const std::vector<Item>& Items() const { return items_; }
  // The height the items take at the frame's width.
  int32_t ContentHeight() const;
  int32_t ScrollOffset() const { return offset_; }
  // Where the links are, in the sheet's coordinates at the current scroll, with their addresses.
  struct LinkArea {
    RectI rect;
    std::string url;
  };
  std::vector<LinkArea> LinkAreas() const;

  void Draw(Platform::Draw::Frame& frame, Vector2I origin) override;
  bool MouseDown(Vector2I point) override;

 private:
  struct Line {
    int32_t item;
    std::string text;
    int32_t y;  // from the content's top
  };
  std::vector<Line> Layout(int32_t* height) const;
  int32_t TextWidth() const;

  std::vector<Item> items_;
  Opener opener_;
  int32_t offset_ = 0;
};

}  // namespace Corvanta::Frontend::Window
