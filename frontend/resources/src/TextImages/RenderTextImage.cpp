#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "Corvanta/Frontend/Resources/Font.h"
#include "Corvanta/Frontend/Resources/TextImages.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Platform/Fonts/Face.h"
#include "Fonts/FontsInternal.h"
#include "ResourceCache/ResourceCacheInternal.h"
#include "TextImages/TextImageCache.h"

namespace Corvanta::Frontend {
namespace {

namespace Fonts = Platform::Fonts;

// The font's identity (0 for none), the clamped size, both colours without alpha, the shadow flag
// and the whole text, marks included: two fonts, sizes or texts never share an image.
std::string KeyOf(const Font* font, float size, uint32_t colour, uint32_t highlight, bool shadow, const char* text) {
  char head[96];
  std::snprintf(head, sizeof head, "%" PRIx64 "/%g/%06x/%06x/%d/", font ? font->GetIdentity() : uint64_t(0),
                double(size), unsigned(colour & 0xFFFFFF), unsigned(highlight & 0xFFFFFF), shadow ? 1 : 0);
  return head + std::string(text);
}

// Coverage in one colour over the premultiplied image.
void Over(TextImage& image, const Fonts::Coverage& coverage, uint32_t colour) {
  const uint32_t red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
  uint8_t* pixel = image.pixels.data();
  for (uint8_t cover : coverage.values) {
    if (cover) {
      const uint32_t keep = 255 - cover;
      auto blend = [&](uint8_t& out, uint32_t value) { out = uint8_t((value * cover + out * keep + 127) / 255); };
      blend(pixel[0], red);
      blend(pixel[1], green);
      blend(pixel[2], blue);
      blend(pixel[3], 255);
    }
    pixel += 4;
  }
}

std::shared_ptr<const TextImage> Render(Fonts::Face& face, const std::string& drawn, const char* text,
                                        const TextRecord& record, float descender, uint32_t colour,
                                        uint32_t highlight, bool shadow) {
  // Part 0 before the first mark (the whole text without one), part 1 between the marks, part 2
  // the rest of the drawn text.
  const std::string part0 = Installer::StringGetField(text, '|', 0);
  const std::string part1 = Installer::StringGetField(text, '|', 1);
  const std::string part2 = drawn.substr(std::min(drawn.size(), part0.size() + part1.size()));
  auto image = std::make_shared<TextImage>();
  image->width = record.width + (shadow ? kTextOffset.x : 0);
  image->height = record.height + (shadow ? kTextOffset.y : 0);
  image->pixels.assign(size_t(image->width) * size_t(image->height) * 4, 0);
  // The line box's bottom is the image's bottom row without a shadow and kTextOffset.y above it
  // with one; the baseline lies the descender above that.
  const float baseline = float(record.height) + descender;
  if (shadow) {
    Fonts::Coverage black(image->width, image->height);
    face.DrawText(drawn, float(kTextOffset.x), baseline + float(kTextOffset.y), black);
    Over(*image, black, 0);
  }
  const float width0 = face.MeasureText(part0), width1 = face.MeasureText(part1);
  Fonts::Coverage plain(image->width, image->height), marked(image->width, image->height);
  face.DrawText(part0, 0, baseline, plain);
  face.DrawText(part2, width0 + width1, baseline, plain);
  face.DrawText(part1, width0, baseline, marked);
  Over(*image, plain, colour);
  Over(*image, marked, highlight);
  return image;
}

}  // namespace

TextRecord RenderTextImage(Font* font, const char* text, float size, uint32_t colour, uint32_t highlight, bool shadow,
                           bool render) {
  Internal::AssertMainThread();
  if (!text) text = "";
  const float points = Internal::ClampFontSize(size);
  const std::string key = KeyOf(font, points, colour, highlight, shadow, text);
  Internal::TextImageCache& cache = Internal::TextImages();
  TextRecord* record = cache.Find(key);
  if (record && (!render || record->image)) return *record;

  const std::string drawn = Installer::StringRemoveChar(text, '|');
  const SystemFont system = GetSystemFont(font, points);
  float width = 0;
  Fonts::LineMetrics metrics;
  if (system.face) {
    width = system.face->MeasureText(drawn);
    metrics = system.face->Metrics();
  }
  if (!record) {
    TextRecord made;
    // Cut so that the image, shadow included, stays within the widest a text image may be.
    made.width = int32_t(std::min(std::ceil(double(width)), double(kMaxTextImageWidth - kTextOffset.x)));
    made.height = int32_t(std::ceil(double(metrics.ascender) - double(metrics.descender)));
    record = &cache.Store(key, std::move(made));
  }
  if (render && !record->image && record->width > 0 && record->height > 0 && system.face) {
    record->image = Render(*system.face, drawn, text, *record, metrics.descender, colour, highlight, shadow);
    cache.Grew(key);
  }
  return *record;
}

}  // namespace Corvanta::Frontend
