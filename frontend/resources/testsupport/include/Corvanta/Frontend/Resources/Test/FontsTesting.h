// Test hook of the fonts.
#pragma once

namespace Corvanta::Frontend::Testing {

// Where the fallback face is read from (null: kFallbackFontPath); the face read before is freed.
void SetFallbackFontPath(const char* path);

}  // namespace Corvanta::Frontend::Testing
