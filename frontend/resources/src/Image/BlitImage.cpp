/*
 * Describes the image's current pixels, size and depth to the platform's blitter, which gets a
 * null picture when there is no image.
 */
#include "Corvanta/Frontend/Resources/Image.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Frontend {

void BlitImage(Platform::Draw::Frame& frame, Image* image, Vector2I origin, const RectI& source, uint8_t opacity) {
  if (!image) {
    Platform::Draw::Blit(frame, nullptr, source, origin, opacity);
    return;
  }
  const Vector2I size = image->GetSize();
  const Platform::Draw::Picture picture{image->GetPixels(), size.x, size.y, image->GetBitsPerPixel()};
  Platform::Draw::Blit(frame, &picture, source, origin, opacity);
}

}  // namespace Corvanta::Frontend
