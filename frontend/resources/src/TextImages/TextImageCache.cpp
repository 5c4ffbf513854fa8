#include "TextImages/TextImageCache.h"

#include "Corvanta/Frontend/Resources/Test/TextImagesTesting.h"

namespace Corvanta::Frontend::Internal {

size_t TextImageCache::BytesOf(const Entry& entry) {
  // The key is held twice (the entry and the index); the rest is a fair share of the nodes.
  size_t bytes = 2 * entry.key.size() + sizeof(Entry) + 64;
  if (entry.record.image) bytes += entry.record.image->pixels.size() + sizeof(TextImage);
  return bytes;
}

TextRecord* TextImageCache::Find(const std::string& key) {
  auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return &found->second->record;
}

TextRecord& TextImageCache::Store(const std::string& key, TextRecord record) {
  auto found = index_.find(key);
  if (found != index_.end()) {
    bytes_ -= found->second->bytes;
    entries_.erase(found->second);
    index_.erase(found);
  }
  entries_.push_front(Entry{key, std::move(record), 0});
  Entry& entry = entries_.front();
  entry.bytes = BytesOf(entry);
  bytes_ += entry.bytes;
  index_.emplace(key, entries_.begin());
  Trim();
  return entry.record;
}

void TextImageCache::Grew(const std::string& key) {
  auto found = index_.find(key);
  if (found == index_.end()) return;
  Entry& entry = *found->second;
  bytes_ -= entry.bytes;
  entry.bytes = BytesOf(entry);
  bytes_ += entry.bytes;
  Trim();
}

void TextImageCache::Trim() {
  // The most recently used entry stays, even alone above the limit: it is the one being drawn.
  while (bytes_ > limit_ && entries_.size() > 1) {
    const Entry& last = entries_.back();
    bytes_ -= last.bytes;
    index_.erase(last.key);
    entries_.pop_back();
  }
}

void TextImageCache::SetLimit(size_t bytes) {
  limit_ = bytes ? bytes : kTextImageCacheBytes;
  Trim();
}

void TextImageCache::Clear() {
  index_.clear();
  entries_.clear();
  bytes_ = 0;
}

TextImageCache& TextImages() {
  static TextImageCache* cache = new TextImageCache;  // lives to the end of the process
  return *cache;
}

}  // namespace Corvanta::Frontend::Internal

namespace Corvanta::Frontend::Testing {

void SetTextImageCacheLimit(size_t bytes) { Internal::TextImages().SetLimit(bytes); }
size_t TextImageCacheEntries() { return Internal::TextImages().Entries(); }
size_t TextImageCacheBytes() { return Internal::TextImages().Bytes(); }
void ClearTextImages() { Internal::TextImages().Clear(); }

}  // namespace Corvanta::Frontend::Testing
