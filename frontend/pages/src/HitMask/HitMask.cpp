/*
 * Tells whether a point of a picture carries one chosen colour. SetImage takes over the caller's
 * reference without adding one, and the next SetImage, ReleaseImage or the destructor gives it
 * back. Contains treats a missing picture, missing pixels or a point outside as no hit, and reads
 * rows without padding.
 */
#include "Corvanta/Frontend/Pages/HitMask.h"

#include <cstddef>

#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Frontend {

HitMask::~HitMask() { ReleaseImage(); }

void HitMask::SetImage(Image* acquired) {
  ReleaseImage();
  image = acquired;
}

void HitMask::ReleaseImage() {
  if (image) image->Release();
  image = nullptr;
}

bool HitMask::Contains(int32_t x, int32_t y) const {
  if (!image || x < 0 || y < 0) return false;
  const Vector2I size = image->GetSize();
  if (x >= size.x || y >= size.y) return false;
  const uint8_t* pixels = image->GetPixels();
  if (!pixels) return false;
  const size_t i = size_t(y) * size_t(size.x) + size_t(x);
  switch (image->GetBitsPerPixel()) {
    // The first byte is the highest here, so 1, 2, 3 compare as 0x010203; with four bytes it is
    // the lowest.
    case 24: {
      const uint8_t* p = pixels + 3 * i;
      return ((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]) == hitvalue;
    }
    case 32: {
      const uint8_t* p = pixels + 4 * i;
      return (uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24)) == hitvalue;
    }
    default:
      return false;
  }
}

}  // namespace Corvanta::Frontend
