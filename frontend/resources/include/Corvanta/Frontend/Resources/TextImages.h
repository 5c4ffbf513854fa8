// Page texts drawn as pictures: a text with its font, size, colours and drop shadow is measured
// and rendered once into a text image, kept in a cache and composited into the frame whenever its
// widget is drawn.
//
// A text may mark one stretch by enclosing it in two '|' (before|marked|after): the marks are not
// drawn and the marked stretch takes the highlight colour. Colours are 0xAARRGGBB; the image is
// drawn with them opaque, and the text colour's alpha is the opacity of the whole image when it is
// composited. The cache is bounded (least recently used first out): an evicted text is measured
// and rendered again, identically. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Platform::Draw {
class Frame;
}

namespace Corvanta::Frontend {

class Font;

// The drop shadow's displacement, right and down, and what a shadowed text's image and extent grow
// by.
constexpr Vector2I kTextOffset{2, 2};
// Text images are at most this wide, shadow included; a longer text is cut there.
constexpr int32_t kMaxTextImageWidth = 8192;
// What the cache's images and keys may take together.
constexpr size_t kTextImageCacheBytes = size_t(32) << 20;

// A rendered text: R, G, B, A bytes premultiplied, rows top to bottom.
struct TextImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

struct TextRecord {
  int32_t width = 0;   // the drawn text's width, rounded up (at most kMaxTextImageWidth - 2)
  int32_t height = 0;  // the font's ascender minus its descender, rounded up
  // Null until rendered, and for a text without pixels (empty, or no font at all). Shared: a
  // record stays valid when the cache lets its entry go.
  std::shared_ptr<const TextImage> image;
};

// The record of the text, rendered when render is set. font may be null (the fallback face);
// sizes are clamped to kMinFontSize ... kMaxFontSize.
TextRecord RenderTextImage(Font* font, const char* text, float size, uint32_t colour, uint32_t highlight, bool shadow,
                           bool render);

// The size of the text's shadowed image: its width and height plus kTextOffset; the empty text
// gives width 0 and the line height, without the offset. It does not change when the text is
// later rendered.
Vector2I GetTextExtent(Font* font, const char* text, float size);

// Composites the text's image with its top-left corner at position, at the opacity of the
// colour's alpha (0 draws nothing).
void DrawTextImage(Platform::Draw::Frame& frame, Font* font, const char* text, float size, Vector2I position,
                   uint32_t colour, uint32_t highlight, bool shadow);

}  // namespace Corvanta::Frontend
