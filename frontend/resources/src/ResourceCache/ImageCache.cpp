#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/RefString.h"
#include "ResourceCache/ResourceCacheInternal.h"
#include "Corvanta/Frontend/Resources/Test/ResourceCacheTesting.h"

namespace Corvanta::Frontend {
namespace {

struct ImageEntry {
  std::string name;  // as written in the first request; every load of the entry uses it
  std::vector<std::unique_ptr<Image>> instances;  // in creation order
};

using ImageMap = std::unordered_map<Util::RefString, ImageEntry, Util::RefStringHashNoCase, Util::RefStringEqualNoCase>;

ImageMap& Images() {
  static ImageMap* images = new ImageMap(8);  // never destroyed: ClearImages empties it at shutdown
  return *images;
}

}  // namespace

Image* ResourceCache::FindOrLoadImage(const char* name) {
  Internal::AssertMainThread();
  if (!name) return nullptr;
  ImageMap& images = Images();
  auto entry = images.find(Util::RefString::Borrow(name));
  if (entry != images.end()) {
    for (const std::unique_ptr<Image>& instance : entry->second.instances)
      if (instance->TryAcquire()) return instance.get();
  } else {
    entry = images.emplace(Util::RefString(name), ImageEntry{name, {}}).first;
  }
  const ImageLoader loader = GetImageLoader(entry->second.name.c_str());
  if (!loader) return nullptr;
  std::unique_ptr<Image> image = loader(entry->second.name.c_str());
  if (!image) return nullptr;  // the entry stays; the next request runs the loader again
  Image* made = image.get();
  entry->second.instances.push_back(std::move(image));
  (void)made->TryAcquire();  // a new instance accepts its first holder
  return made;
}

size_t Testing::ImageCacheEntries() { return Images().size(); }

void ResourceCache::ClearImages() {
  Internal::AssertMainThread();
  Images().clear();
}

}  // namespace Corvanta::Frontend
