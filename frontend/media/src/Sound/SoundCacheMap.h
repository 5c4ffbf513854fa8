// SoundCacheMap: the sound system's caches by path (the players of the Ogg files that play, the
// WAV records): an open-addressing map whose keys compare ignoring ASCII case.
//
// The capacity is a power of two, 8 at the first insertion; an insertion that finds the map three
// quarters full doubles it, and an erase from a map at most three eighths full halves it (never
// below 8). Probing is linear; an erase moves the rest of its run to where a fresh insertion would
// put each entry. Not locked: the sound system holds its lock around every call.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Corvanta/Hash.h"
#include "Corvanta/String.h"

namespace Corvanta::Frontend::Internal {

// A path with 64 bytes of inline storage; longer ones on the heap.
class SoundCacheKey {
 public:
  SoundCacheKey() = default;
  explicit SoundCacheKey(const char* text) {
    const size_t length = std::strlen(text);
    char* into = inline_;
    if (length >= sizeof inline_) {
      heap_.reset(new char[length + 1]);
      into = heap_.get();
    }
    std::memcpy(into, text, length + 1);
  }
  SoundCacheKey(SoundCacheKey&& other) noexcept { *this = std::move(other); }
  SoundCacheKey& operator=(SoundCacheKey&& other) noexcept {
    heap_ = std::move(other.heap_);
    std::memcpy(inline_, other.inline_, sizeof inline_);
    return *this;
  }
  const char* Text() const { return heap_ ? heap_.get() : inline_; }

 private:
  char inline_[64] = {};
  std::unique_ptr<char[]> heap_;
};

template <typename Value>
class SoundCacheMap {
 public:
  static constexpr uint32_t kMinCapacity = 8;

  // The value under key; false when there is none.
  bool Find(const char* key, Value* out) const {
    const Slot* slot = Locate(key, Hash(key));
    if (!slot || !slot->hash) return false;
    *out = slot->value;
    return true;
  }

  // False (and nothing changed) when the key is there already.
  bool Insert(const char* key, Value value) {
    const uint32_t hash = Hash(key);
    if (slots_.empty()) slots_.resize(kMinCapacity);
    Slot* slot = Locate(key, hash);
    if (slot->hash) return false;
    if (size_ * 4 >= slots_.size() * 3) {
      Rebuild(slots_.size() * 2);
      slot = Locate(key, hash);
    }
    slot->key = SoundCacheKey(key);
    slot->hash = hash;
    slot->value = value;
    ++size_;
    return true;
  }

  // False when the key is not there.
  bool Erase(const char* key) {
    Slot* slot = Locate(key, Hash(key));
    if (!slot || !slot->hash) return false;
    const bool shrink = slots_.size() >= 9 && size_ * 8 <= slots_.size() * 3;
    *slot = Slot();
    --size_;
    if (shrink) {
      Rebuild(slots_.size() / 2);
      return true;
    }
    // The rest of the run moves to where a fresh insertion would put it.
    const size_t mask = slots_.size() - 1;
    for (size_t at = (size_t(slot - slots_.data()) + 1) & mask; slots_[at].hash; at = (at + 1) & mask) {
      Slot moved = std::move(slots_[at]);
      slots_[at] = Slot();
      Place(std::move(moved));
    }
    return true;
  }

  void Clear() {
    slots_.clear();
    size_ = 0;
  }
  size_t Size() const { return size_; }
  size_t Capacity() const { return slots_.size(); }

 private:
  struct Slot {
    SoundCacheKey key;
    uint32_t hash = 0;  // 0: empty
    Value value{};
  };

  // The top bit keeps a real hash from meaning "empty".
  static uint32_t Hash(const char* key) { return Corvanta::Hash::Fnv1a32Upper(key) | 0x80000000u; }

  // The key's slot, or the empty slot where it would go; null in an empty map.
  Slot* Locate(const char* key, uint32_t hash) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (!slot.hash || (slot.hash == hash && String::EqualNoCase(slot.key.Text(), key)))
        return const_cast<Slot*>(&slot);
    }
  }

  void Place(Slot&& slot) {
    Slot* into = Locate(slot.key.Text(), slot.hash);
    *into = std::move(slot);
  }

  void Rebuild(size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.clear();
    slots_.resize(capacity < kMinCapacity ? kMinCapacity : capacity);
    for (Slot& slot : old)
      if (slot.hash) Place(std::move(slot));
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
};

}  // namespace Corvanta::Frontend::Internal
