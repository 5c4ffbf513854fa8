// Test hooks of the text images.
#pragma once
#include <cstddef>

namespace Corvanta::Frontend::Testing {

// The cache's bound; 0 puts kTextImageCacheBytes back. Entries above a lowered bound go at once.
void SetTextImageCacheLimit(size_t bytes);
// What the cache holds now: its entries and their bytes.
size_t TextImageCacheEntries();
size_t TextImageCacheBytes();
// Empties the cache.
void ClearTextImages();

}  // namespace Corvanta::Frontend::Testing
