// Test hooks of the caches.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Corvanta/Frontend/Resources/ResourceCache.h"

namespace Corvanta::Frontend::Testing {

// While set, GetImageLoader answers this loader for every extension that has one; null puts the
// decoders back.
void SetImageLoader(ImageLoader loader);
// The limit of files read whole; 0 puts kUIFileLimitBytes back.
void SetUIFileLimit(uint64_t bytes);
// How many names the picture cache holds (with instances or not).
size_t ImageCacheEntries();

}  // namespace Corvanta::Frontend::Testing
