// Shared internals of the sheets: point tests, outlines and copying between frames.
#pragma once
#include <cstdint>
#include <cstring>

#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Frontend::Window::Internal {

using Platform::Draw::Frame;
using Platform::Draw::RectI;
using Platform::Draw::Vector2I;

inline bool Contains(const RectI& rect, Vector2I point) {
  return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

inline RectI Offset(const RectI& rect, Vector2I by) {
  return {rect.top + by.y, rect.left + by.x, rect.bottom + by.y, rect.right + by.x};
}

// A one-pixel outline just inside the rectangle.
inline void Outline(Frame& frame, const RectI& rect, uint32_t colour) {
  frame.Fill({rect.top, rect.left, rect.top + 1, rect.right}, colour);
  frame.Fill({rect.bottom - 1, rect.left, rect.bottom, rect.right}, colour);
  frame.Fill({rect.top, rect.left, rect.bottom, rect.left + 1}, colour);
  frame.Fill({rect.top, rect.right - 1, rect.bottom, rect.right}, colour);
}

// Copies the rectangle of from (its coordinates) to to, at the rectangle moved by shift; the
// part that lies outside either frame is left out.
inline void CopyPixels(const Frame& from, const RectI& rect, Frame& to, Vector2I shift) {
  RectI source = Platform::Draw::Intersect(rect, from.Bounds());
  source = Platform::Draw::Intersect(source, Offset(to.Bounds(), {-shift.x, -shift.y}));
  if (source.IsEmpty()) return;
  for (int32_t y = source.top; y < source.bottom; ++y)
    std::memcpy(to.Row(y + shift.y) + source.left + shift.x, from.Row(y) + source.left,
                size_t(source.Width()) * sizeof(uint32_t));
}

}  // namespace Corvanta::Frontend::Window::Internal
