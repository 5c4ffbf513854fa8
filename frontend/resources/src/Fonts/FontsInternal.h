// Shared by the fonts and the font cache.
#pragma once

namespace Corvanta::Frontend::Internal {

// Frees the fallback face (read again at its next use); the font cache's clear calls it.
void ReleaseFallbackFace();

// The size within kMinFontSize ... kMaxFontSize; a size that is no number is the smallest.
float ClampFontSize(float size);

}  // namespace Corvanta::Frontend::Internal
