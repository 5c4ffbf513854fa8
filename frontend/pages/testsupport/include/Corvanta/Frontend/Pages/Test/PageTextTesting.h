// Test hook of the page's text measure (defined by the page library): the runtime and the page
// parser lay texts out with it.
#pragma once
#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Frontend {
class Font;
}

namespace Corvanta::Frontend::Testing {

using TextMeasure = Vector2I (*)(Font* font, const char* text, float size);
// While set, texts are measured by it in place of GetTextExtent; null puts GetTextExtent back.
void SetTextMeasure(TextMeasure measure);

}  // namespace Corvanta::Frontend::Testing
