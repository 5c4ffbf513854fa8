#include "Corvanta/Frontend/Pages/HitMask.h"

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

}  // namespace Corvanta::Frontend
