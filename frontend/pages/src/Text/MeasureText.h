// The size of a text as the page lays it out: GetTextExtent (TextImages.h), or the tests' own
// measure (PageTextTesting.h). Main thread.
#pragma once
#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Frontend {
class Font;
}

namespace Corvanta::Frontend::Internal {

Vector2I MeasureText(Font* font, const char* text, float size);

}  // namespace Corvanta::Frontend::Internal
