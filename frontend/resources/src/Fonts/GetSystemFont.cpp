/*
 * Picks the face to draw text with and sets its size: the caller's font if it takes the size, else
 * a shared fallback face read at its first use. The size is clamped first, and the result carries
 * the clamped value even when neither face can be used and its face is null.
 */
#include <memory>
#include <string>

#include "Corvanta/Frontend/Resources/Font.h"
#include "Corvanta/Platform/Fonts/Face.h"
#include "Fonts/FontsInternal.h"
#include "Corvanta/Frontend/Resources/Test/FontsTesting.h"
#include "Log/ResourceLog.h"
#include "ResourceCache/ResourceCacheInternal.h"

namespace Corvanta::Frontend {
namespace {

struct Fallback {
  std::string path = kFallbackFontPath;
  std::unique_ptr<Platform::Fonts::Face> face;
  bool tried = false;  // a fallback that cannot be read is logged once, not at every text
};

Fallback& TheFallback() {
  static Fallback* fallback = new Fallback;  // main thread; freed by ReleaseFallbackFace
  return *fallback;
}

Platform::Fonts::Face* FallbackFace() {
  Fallback& fallback = TheFallback();
  if (!fallback.tried) {
    fallback.tried = true;
    std::string error;
    fallback.face = Platform::Fonts::Face::FromFile(fallback.path, &error);
    if (!fallback.face) Internal::LogResource("GetSystemFont - no fallback font: %s", error.c_str());
  }
  return fallback.face.get();
}

}  // namespace

float Internal::ClampFontSize(float size) {
  if (!(size >= kMinFontSize)) return kMinFontSize;  // also a size that is no number
  return size > kMaxFontSize ? kMaxFontSize : size;
}

void Internal::ReleaseFallbackFace() {
  Fallback& fallback = TheFallback();
  // Ends the face that earlier GetSystemFont results may point to; clearing the flag lets the next
  // use read the file again.
  fallback.face.reset();
  fallback.tried = false;
}

void Testing::SetFallbackFontPath(const char* path) {
  TheFallback().path = path ? path : kFallbackFontPath;
  // Without this, a face already read from the old path would stay in use.
  Internal::ReleaseFallbackFace();
}

SystemFont GetSystemFont(Font* font, float size) {
  Internal::AssertMainThread();
  const float points = Internal::ClampFontSize(size);
  // The size is set on the font's own face, so a later call with another size changes it for
  // earlier results too.
  if (font && font->GetFace().SetSize(points)) return {&font->GetFace(), points};
  Platform::Fonts::Face* fallback = FallbackFace();
  if (fallback && fallback->SetSize(points)) return {fallback, points};
  return {nullptr, points};
}

}  // namespace Corvanta::Frontend
