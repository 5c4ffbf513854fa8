/*
 * Chooses a decoder by a picture's file extension and gets the picture through the shared cache.
 * LoadImage turns the name into a POSIX path before either step, so both work on the same
 * spelling, and it returns null without asking the cache when the extension is unknown. A
 * replacement loader stands in for the decoder of a known extension.
 */
#include <atomic>

#include "Corvanta/Frontend/Resources/Decoders.h"
#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/String.h"
#include "Corvanta/Frontend/Resources/Test/ResourceCacheTesting.h"

namespace Corvanta::Frontend {
namespace {
std::atomic<ImageLoader> replacement{nullptr};

std::unique_ptr<Image> LoadJPEG(const char* name) { return JPEGImage::Create(name); }
std::unique_ptr<Image> LoadMNG(const char* name) { return MNGImage::Create(name); }
std::unique_ptr<Image> LoadTheora(const char* name) { return TheoraImage::Create(name); }

ImageLoader DecoderFor(const char* name) {
  const char* extension = String::GetExtension(name);
  if (String::EqualNoCase(extension, "jpg")) return LoadJPEG;
  if (String::EqualNoCase(extension, "png") || String::EqualNoCase(extension, "mng")) return LoadMNG;
  if (String::EqualNoCase(extension, "ogv") || String::EqualNoCase(extension, "ogm")) return LoadTheora;
  return nullptr;
}
}  // namespace

ImageLoader GetImageLoader(const char* name) {
  const ImageLoader decoder = DecoderFor(name);
  if (!decoder) return nullptr;
  // Acquire pairs with the release in SetImageLoader: a thread that sees the new loader also sees
  // what was written before it was set.
  const ImageLoader replaced = replacement.load(std::memory_order_acquire);
  return replaced ? replaced : decoder;
}

Image* LoadImage(const char* name) {
  const std::string path = Installer::PathToPosix(name ? name : "");
  if (!GetImageLoader(path.c_str())) return nullptr;
  return ResourceCache::FindOrLoadImage(path.c_str());
}

void Testing::SetImageLoader(ImageLoader loader) { replacement.store(loader, std::memory_order_release); }

}  // namespace Corvanta::Frontend
