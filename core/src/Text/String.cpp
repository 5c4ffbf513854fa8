// Copy-on-write String: copies share one counted block until one of them is modified.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "Corvanta/Memory.h"
#include "Corvanta/Text.h"

namespace Corvanta::Text {

struct String::Storage {
  std::atomic<int32_t> references;
  size_t length;
  size_t capacity;  // characters, terminator excluded
  // The characters and their terminator follow the header in the same block.
  char* Characters() { return reinterpret_cast<char*>(this + 1); }

  static Storage* Make(size_t capacity) {
    Memory::AllocSTL<char> allocator;
    char* raw = allocator.allocate(sizeof(Storage) + capacity + 1);
    auto* s = new (raw) Storage;
    s->references.store(1, std::memory_order_relaxed);
    s->length = 0;
    s->capacity = capacity;
    s->Characters()[0] = '\0';
    return s;
  }
  void Destroy() {
    size_t bytes = sizeof(Storage) + capacity + 1;
    this->~Storage();
    Memory::AllocSTL<char>().deallocate(reinterpret_cast<char*>(this), bytes);
  }
};

String::String(const char* text) : String(text, text ? std::strlen(text) : 0) {}

String::String(std::string_view text) : String(text.data(), text.size()) {}

String::String(const char* text, size_t length) {
  if (!text || length == 0) return;
  storage = Storage::Make(length);
  std::memcpy(storage->Characters(), text, length);
  storage->Characters()[length] = '\0';
  storage->length = length;
}

String::String(const String& other) : storage(other.storage) {
  if (storage) storage->references.fetch_add(1, std::memory_order_relaxed);
}

String::String(String&& other) noexcept : storage(other.storage) { other.storage = nullptr; }

String::~String() { Release(); }

String& String::operator=(const String& other) {
  // Read the source first: `other` may be this String itself.
  Storage* shared = other.storage;
  if (shared) shared->references.fetch_add(1, std::memory_order_relaxed);
  Release();
  storage = shared;
  return *this;
}

String& String::operator=(String&& other) noexcept {
  if (this != &other) {
    Release();
    storage = other.storage;
    other.storage = nullptr;
  }
  return *this;
}

String& String::operator=(const char* text) { return *this = String(text); }

void String::Release() {
  if (storage && storage->references.fetch_sub(1, std::memory_order_acq_rel) == 1) storage->Destroy();
  storage = nullptr;
}

const char* String::c_str() const { return storage ? storage->Characters() : ""; }

size_t String::length() const { return storage ? storage->length : 0; }

// Makes the storage private to this String with room for `capacity` characters; a copy keeps at
// most that many of them.
void String::MakeUnique(size_t capacity) {
  if (storage && storage->references.load(std::memory_order_acquire) == 1 && storage->capacity >= capacity) return;
  size_t grown = capacity;
  if (storage && capacity > storage->capacity) grown = capacity + capacity / 2;  // amortised appends
  // A shared string being shortened takes only what fits in its new block.
  size_t length = this->length() < grown ? this->length() : grown;
  Storage* fresh = Storage::Make(grown);
  if (length) std::memcpy(fresh->Characters(), storage->Characters(), length);
  fresh->Characters()[length] = '\0';
  fresh->length = length;
  Release();
  storage = fresh;
}

String& String::Append(const char* text, size_t n) {
  if (!text || n == 0) return *this;
  size_t length = this->length();
  // Text that lies inside our own storage must stay alive across MakeUnique; holding a second
  // reference only then keeps ordinary appends from copying the whole string every time.
  const char* own = storage ? storage->Characters() : nullptr;
  String keep;
  if (own && uintptr_t(text) >= uintptr_t(own) && uintptr_t(text) <= uintptr_t(own + length)) keep = *this;
  MakeUnique(length + n);
  std::memmove(storage->Characters() + length, text, n);
  storage->length = length + n;
  storage->Characters()[length + n] = '\0';
  return *this;
}

void String::SetChar(size_t i, char c) {
  if (i >= length()) return;
  MakeUnique(length());
  storage->Characters()[i] = c;
}

char* String::MutableData() {
  if (!storage) {
    static char empty[1];
    empty[0] = '\0';
    return empty;
  }
  MakeUnique(length());
  return storage->Characters();
}

void String::Resize(size_t n, char fill) {
  size_t length = this->length();
  if (n == length) return;
  if (n == 0) {
    Release();
    return;
  }
  MakeUnique(n);
  if (n > length) std::memset(storage->Characters() + length, fill, n - length);
  storage->length = n;
  storage->Characters()[n] = '\0';
}

void String::Clear() { Release(); }

}  // namespace Corvanta::Text
