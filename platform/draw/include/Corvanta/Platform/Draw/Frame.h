// The frame that pictures and texts are composited into, and the one blit that draws into it.
//
// A frame is top-down and opaque: each pixel is one native 32-bit word 0xAARRGGBB with alpha
// 0xFF, rows back to back, so a window surface of the same format takes a rectangle by copying
// rows. Pictures keep their decoders' layout: 24 bits R, G, B bytes, or 32 bits R, G, B, A bytes
// with the colour premultiplied by alpha; the blit converts them. A frame and the pictures drawn
// into it are used by one thread at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Corvanta/Platform/Draw/Geometry.h"

namespace Corvanta::Platform::Draw {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

class Frame {
 public:
  // Sides above this are refused: a frame of them would not fit a window.
  static constexpr int32_t kMaxSide = 16384;

  Frame() = default;
  // Black. A side below 1 or above kMaxSide gives the empty frame (0 x 0), which draws nothing.
  Frame(int32_t width, int32_t height);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  RectI Bounds() const { return {0, 0, height_, width_}; }
  // Row y (0 at the top) of Width() pixels; y must lie within the frame.
  uint32_t* Row(int32_t y) { return pixels_.data() + size_t(y) * size_t(width_); }
  const uint32_t* Row(int32_t y) const { return pixels_.data() + size_t(y) * size_t(width_); }
  // The pixel at (x, y); 0 outside the frame.
  uint32_t At(int32_t x, int32_t y) const;

  // The rectangle being composed: drawing changes no pixel outside it. The clip is always within
  // the bounds (SetClip intersects); ResetClip makes it the bounds again.
  void SetClip(const RectI& clip);
  void ResetClip() { clip_ = Bounds(); }
  const RectI& Clip() const { return clip_; }

  // The rectangle within the clip set to the colour (its alpha is made 0xFF).
  void Fill(const RectI& rect, uint32_t colour);

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  RectI clip_;
  std::vector<uint32_t> pixels_;
};

// A decoded picture, borrowed for one blit. Rows top to bottom, exactly width pixels each, back
// to back.
struct Picture {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t bitsPerPixel = 0;  // 24 or 32; any other depth draws nothing
};

// Composites the source rectangle of the picture, source over, into the frame so that the
// picture's top-left corner lies at origin; opacity 255 is the picture as it is, 0 draws nothing.
// The source is clamped to the picture and the destination to the frame's clip. A null picture
// fills the destination of the source rectangle with opaque black whatever the opacity. Integer
// arithmetic, each channel within 1 of the exact result.
void Blit(Frame& frame, const Picture* picture, const RectI& source, Vector2I origin, uint8_t opacity);

}  // namespace Corvanta::Platform::Draw
