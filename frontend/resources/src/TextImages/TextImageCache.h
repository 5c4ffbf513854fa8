// The bounded cache of text records, least recently used first out.
#pragma once
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include "Corvanta/Frontend/Resources/TextImages.h"

namespace Corvanta::Frontend::Internal {

class TextImageCache {
 public:
  // The record under the key, now the most recently used; null when there is none.
  TextRecord* Find(const std::string& key);
  // Adds (or replaces) the record and lets the least recently used others go while the cache holds
  // more than its limit; the record just stored stays.
  TextRecord& Store(const std::string& key, TextRecord record);
  // Counts the record's image after it was rendered in place, then trims as Store does.
  void Grew(const std::string& key);

  void SetLimit(size_t bytes);
  size_t Entries() const { return entries_.size(); }
  size_t Bytes() const { return bytes_; }
  void Clear();

 private:
  struct Entry {
    std::string key;
    TextRecord record;
    size_t bytes;
  };
  static size_t BytesOf(const Entry& entry);
  void Trim();

  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  size_t bytes_ = 0;
  size_t limit_ = kTextImageCacheBytes;
};

TextImageCache& TextImages();

}  // namespace Corvanta::Frontend::Internal
