/*
 * Draws a text from its cached image, rendering it first if needed, with the colour's top byte as
 * the alpha of the whole blit.
 */
#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Frontend {

void DrawTextImage(Platform::Draw::Frame& frame, Font* font, const char* text, float size, Vector2I position,
                   uint32_t colour, uint32_t highlight, bool shadow) {
  // The cached image ignores this byte, so 0x80FFFFFF and 0xFFFFFFFF share one.
  const uint8_t alpha = uint8_t(colour >> 24);
  if (alpha == 0) return;
  const TextRecord record = RenderTextImage(font, text, size, colour, highlight, shadow, true);
  if (!record.image) return;  // an empty text draws nothing
  const TextImage& image = *record.image;
  const Platform::Draw::Picture picture{image.pixels.data(), image.width, image.height, 32};
  Platform::Draw::Blit(frame, &picture, {0, 0, image.height, image.width}, position, alpha);
}

}  // namespace Corvanta::Frontend
