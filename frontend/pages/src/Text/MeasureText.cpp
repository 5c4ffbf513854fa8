/*
 * Measures a text through the function that SetTextMeasure installed, or through GetTextExtent
 * while none is; a null text is measured as an empty one in both cases.
 */
#include "Text/MeasureText.h"

#include "Corvanta/Frontend/Pages/Test/PageTextTesting.h"
#include "Corvanta/Frontend/Resources/TextImages.h"

namespace Corvanta::Frontend {
namespace {
Testing::TextMeasure& Installed() {
  static Testing::TextMeasure measure = nullptr;
  return measure;
}
}  // namespace

void Testing::SetTextMeasure(TextMeasure measure) { Installed() = measure; }

Vector2I Internal::MeasureText(Font* font, const char* text, float size) {
  if (Testing::TextMeasure measure = Installed()) return measure(font, text ? text : "", size);
  return GetTextExtent(font, text ? text : "", size);
}

}  // namespace Corvanta::Frontend
