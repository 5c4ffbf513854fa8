// Gathering and merging the rectangles the view redraws.
#include <algorithm>
#include <cstdint>

#include "Corvanta/Frontend/Pages/InstallerUI.h"
#include "Corvanta/Frontend/Pages/View.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Frontend {
namespace {

bool Overlap(const RectI& a, const RectI& b) {
  return std::max(a.top, b.top) < std::min(a.bottom, b.bottom) && std::max(a.left, b.left) < std::min(a.right, b.right);
}

// A side of 0 or less counts as area 0. 64 bits: a page's areas multiply two 32-bit sides.
int64_t Area(int64_t height, int64_t width) { return height > 0 && width > 0 ? height * width : 0; }

// Rectangle i takes j's place in the union; the last one moves into j's place.
void Join(std::vector<RectI>& rects, size_t i, size_t j) {
  rects[i] = Union(rects[i], rects[j]);
  rects[j] = rects.back();
  rects.pop_back();
}

}  // namespace

void InstallerUI::MergeRects(std::vector<RectI>& rects) {
  // Overlaps first, from the first pair again after each join: a join can make new overlaps.
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < rects.size() && !joined; ++i)
      for (size_t j = i + 1; j < rects.size() && !joined; ++j)
        if (Overlap(rects[i], rects[j])) {
          Join(rects, i, j);
          joined = true;
        }
  }
  // Then neighbours whose union wastes at most a tenth of its area.
  for (size_t i = 0; i < rects.size(); ++i) {
    for (size_t j = i + 1; j < rects.size();) {
      const RectI& a = rects[i];
      const RectI& b = rects[j];
      const RectI u = Union(a, b);
      const int64_t unionArea = Area(int64_t(u.bottom) - u.top, int64_t(u.right) - u.left);
      const int64_t both = Area(int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top),
                                int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left));
      const int64_t wasted = unionArea + both - Area(int64_t(a.bottom) - a.top, int64_t(a.right) - a.left) -
                             Area(int64_t(b.bottom) - b.top, int64_t(b.right) - b.left);
      if (wasted <= unionArea / 10) {
        Join(rects, i, j);
        j = i + 1;
      } else {
        ++j;
      }
    }
  }
}

void InstallerUI::CollectDirtyRects(std::vector<RectI>& out) {
  if (fullRedraw_) {
    // Without a backdrop ever set, the view's whole frame: a page of widgets alone is still drawn
    // whole, over black.
    Vector2I size = backdropSize_;
    if ((size.x <= 0 || size.y <= 0) && view_) size = {view_->GetFrame().Width(), view_->GetFrame().Height()};
    out.push_back({0, 0, size.y, size.x});
    return;
  }
  std::vector<RectI> rects;
  for (const std::unique_ptr<Widget>& widget : widgets_) {
    if (!widget->dirty) continue;
    // The old area first: a widget that shrank or moved still clears what it covered.
    if (!widget->draw_rect.IsEmpty()) {
      rects.push_back(widget->draw_rect);
      widget->draw_rect = widget->bounds;
    } else {
      rects.push_back(widget->bounds);
    }
  }
  MergeRects(rects);
  out.insert(out.end(), rects.begin(), rects.end());
}

void InstallerUI::ClearDirty() {
  for (const std::unique_ptr<Widget>& widget : widgets_) widget->dirty = false;
  fullRedraw_ = false;
}

}  // namespace Corvanta::Frontend
