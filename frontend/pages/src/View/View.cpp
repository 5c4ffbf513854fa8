/*
 * Draws images into the frame that GetFrame returns; FlushRect does nothing here.
 */
#include "Corvanta/Frontend/Pages/View.h"

#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Frontend {

void View::Blit(Image* image, Vector2I origin, const RectI& source, uint8_t opacity) {
  BlitImage(GetFrame(), image, origin, source, opacity);
}

void View::FlushRect(const RectI&) {}

}  // namespace Corvanta::Frontend
