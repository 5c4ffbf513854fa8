// The integer geometry of the view: rectangles and points in page coordinates, origin at the top
// left, y growing downwards. Plain values; any thread.
#pragma once
#include <algorithm>
#include <cstdint>

namespace Corvanta::Platform::Draw {

// A point {x, y}, or a size {width, height}.
struct Vector2I {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const Vector2I&, const Vector2I&) = default;
};

// Bottom and right are exclusive: width = right - left, height = bottom - top. Empty when
// top >= bottom or left >= right.
struct RectI {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool IsEmpty() const { return top >= bottom || left >= right; }
  friend bool operator==(const RectI&, const RectI&) = default;
};

// The common part of two rectangles; empty (not necessarily {0, 0, 0, 0}) when they do not meet.
inline RectI Intersect(const RectI& a, const RectI& b) {
  return {std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
}

// The smallest rectangle holding both.
inline RectI Union(const RectI& a, const RectI& b) {
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom), std::max(a.right, b.right)};
}

}  // namespace Corvanta::Platform::Draw
