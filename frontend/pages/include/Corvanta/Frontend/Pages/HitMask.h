// HitMask: the window mask of a page (its `mask` element): a picture whose pixels of one value
// count as inside. The page runtime owns the page's mask and deletes it with the page; the mask
// holds its picture acquired and gives it back when it goes. Main thread only.
#pragma once
#include <array>
#include <cstdint>

#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Frontend {

class Image;

class HitMask {
 public:
  // Every field but hitvalue zero.
  HitMask() = default;
  // ReleaseImage.
  ~HitMask();
  HitMask(const HitMask&) = delete;
  HitMask& operator=(const HitMask&) = delete;

  // Gives back the picture held, then holds this one, which the caller acquired for the mask
  // (LoadImage does); null holds none. The picture is not acquired a second time: a PNG has one
  // holder at a time and would refuse its own holder.
  void SetImage(Image* acquired);
  // Gives the picture back (Image::Release) and forgets it.
  void ReleaseImage();
  // Whether the picture's pixel at (x, y) equals hitvalue: 24 bits as (R << 16) | (G << 8) | B,
  // 32 bits as the little-endian word of R, G, B, A. A point outside the picture, a picture of
  // another depth and no picture contain nothing.
  bool Contains(int32_t x, int32_t y) const;

  Image* image = nullptr;
  uint32_t hitvalue = 0;
  Vector2I sysmenu_position;
  std::array<int32_t, 4> icon_region{};      // in the order written
  std::array<int32_t, 4> titlebar_region{};  // in the order written
};

}  // namespace Corvanta::Frontend
