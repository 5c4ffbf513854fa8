#include <memory>
#include <unordered_map>

#include "Corvanta/Frontend/Resources/Font.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/RefString.h"
#include "Fonts/FontsInternal.h"
#include "ResourceCache/ResourceCacheInternal.h"

namespace Corvanta::Frontend {
namespace {

// Null values are fonts that failed: they are not tried again.
using FontMap = std::unordered_map<Util::RefString, std::unique_ptr<Font>, Util::RefStringHashNoCase, Util::RefStringEqualNoCase>;

FontMap& Fonts() {
  static FontMap* fonts = new FontMap(8);  // never destroyed: ClearFonts empties it at shutdown
  return *fonts;
}

}  // namespace

Font* ResourceCache::FindOrLoadFont(const char* name) {
  Internal::AssertMainThread();
  if (!name) return nullptr;
  FontMap& fonts = Fonts();
  auto found = fonts.find(Util::RefString::Borrow(name));
  if (found != fonts.end()) return found->second.get();
  return fonts.emplace(Util::RefString(name), ActivateFontFromMemory(name)).first->second.get();
}

void ResourceCache::ClearFonts() {
  Internal::AssertMainThread();
  Fonts().clear();
  Internal::ReleaseFallbackFace();
}

}  // namespace Corvanta::Frontend
