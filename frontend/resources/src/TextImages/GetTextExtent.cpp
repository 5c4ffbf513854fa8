/*
 * Measures a text without rendering it, then adds the shadow's offset on both axes unless the text
 * is null or empty.
 */
#include "Corvanta/Frontend/Resources/TextImages.h"

namespace Corvanta::Frontend {

Vector2I GetTextExtent(Font* font, const char* text, float size) {
  const TextRecord record = RenderTextImage(font, text, size, 0xFFFFFFFFu, 0xFFFFFFFFu, true, false);
  if (!text || !*text) return {record.width, record.height};
  return {record.width + kTextOffset.x, record.height + kTextOffset.y};
}

}  // namespace Corvanta::Frontend
