/*
 * Backs the frame with one row-major vector of pixels. At checks its coordinates, and Fill stays
 * inside a clip that the constructor and SetClip keep within that vector.
 */
#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Platform::Draw {

Frame::Frame(int32_t width, int32_t height) {
  // Returning here leaves the default members, so the clip is empty and Fill stops before it
  // reaches Row.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return;
  width_ = width;
  height_ = height;
  pixels_.assign(size_t(width) * size_t(height), kOpaqueBlack);
  clip_ = Bounds();
}

uint32_t Frame::At(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Row(y)[x];
}

void Frame::SetClip(const RectI& clip) { clip_ = Intersect(clip, Bounds()); }

void Frame::Fill(const RectI& rect, uint32_t colour) {
  const RectI area = Intersect(rect, clip_);
  if (area.IsEmpty()) return;
  const uint32_t opaque = colour | kOpaqueBlack;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint32_t* row = Row(y);
    for (int32_t x = area.left; x < area.right; ++x) row[x] = opaque;
  }
}

}  // namespace Corvanta::Platform::Draw
