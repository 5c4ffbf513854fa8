// Copy-on-write String: copies share one counted block until one of them is modified.
#include <atomic>
#include <cstring>
#include <new>

#include "Corvanta/Memory.h"
#include "Corvanta/StringType.h"

// Holds header and text in a single allocation whose reference count decides when it is freed. A
// String is one pointer to such a block, and a null pointer stands for the empty text. Copying
// adds a reference and Release drops one, destroying the block with the last. Writers call
// MakeUnique before they touch the characters, because other Strings may be reading the same
// block.
struct String::Storage {
  std::atomic<int32_t> references;
  size_t length;
  size_t capacity;  // characters, terminator excluded
  // The text runs on into the extra bytes that Make allocates. This one declared element pays for
  // the terminator: capacity 5 leaves room for six characters.
  char characters[1];

  static Storage* Make(size_t capacity) {
    Corvanta::Memory::AllocSTL<char> allocator;
    char* raw = allocator.allocate(sizeof(Storage) + capacity);
    auto* s = new (raw) Storage;
    s->references.store(1, std::memory_order_relaxed);
    s->length = 0;
    s->capacity = capacity;
    s->characters[0] = '\0';
    return s;
  }
  void Destroy() {
    // Computed before the destructor ends the life of capacity, and it must match the size Make
    // asked for.
    size_t bytes = sizeof(Storage) + capacity;
    this->~Storage();
    Corvanta::Memory::AllocSTL<char>().deallocate(reinterpret_cast<char*>(this), bytes);
  }
};

String::String(const char* text) : String(text, text ? std::strlen(text) : 0) {}

String::String(std::string_view text) : String(text.data(), text.size()) {}

String::String(const char* text, size_t length) {
  if (!text || length == 0) return;
  storage = Storage::Make(length);
  std::memcpy(storage->characters, text, length);
  storage->characters[length] = '\0';
  storage->length = length;
}

String::String(const String& other) : storage(other.storage) {
  if (storage) storage->references.fetch_add(1, std::memory_order_relaxed);
}

String::String(String&& other) noexcept : storage(other.storage) { other.storage = nullptr; }

String::~String() { Release(); }

String& String::operator=(const String& other) {
  // Taking the new reference before Release keeps the block alive when a String is assigned to
  // itself.
  if (other.storage) other.storage->references.fetch_add(1, std::memory_order_relaxed);
  Release();
  storage = other.storage;
  return *this;
}

String& String::operator=(String&& other) noexcept {
  // Without this test a self-move would release the text and end up empty.
  if (this != &other) {
    Release();
    storage = other.storage;
    other.storage = nullptr;
  }
  return *this;
}

// The temporary copies the text before the old block is released, so text may point into this
// String.
String& String::operator=(const char* text) { return *this = String(text); }

void String::Release() {
  // Acquire and release order makes the other owners' last accesses complete before the final
  // owner destroys the block.
  if (storage && storage->references.fetch_sub(1, std::memory_order_acq_rel) == 1) storage->Destroy();
  storage = nullptr;
}

const char* String::c_str() const { return storage ? storage->characters : ""; }

size_t String::length() const { return storage ? storage->length : 0; }

// Makes the storage private to this String with room for `capacity` characters.
void String::MakeUnique(size_t capacity) {
  // A count of one means no other String can see a change, so the block is reused if it is large
  // enough.
  if (storage && storage->references.load(std::memory_order_acquire) == 1 && storage->capacity >= capacity) return;
  size_t length = this->length();
  size_t grown = capacity;
  if (storage && capacity > storage->capacity) grown = capacity + capacity / 2;  // amortised appends
  Storage* fresh = Storage::Make(grown);
  if (length) std::memcpy(fresh->characters, storage->characters, length);
  fresh->characters[length] = '\0';
  fresh->length = length;
  // The old block is given up only after its characters have been copied.
  Release();
  storage = fresh;
}

String& String::Append(const char* text, size_t n) {
  if (!text || n == 0) return *this;
  size_t length = this->length();
  // The text may lie inside our own storage: keep it alive across MakeUnique.
  String keep(*this);
  // Because keep holds a second reference, an existing block is seen as shared and replaced.
  // Appending "cd" to "ab" asks for 4 and, from capacity 2, gets 4 + 2 = 6.
  MakeUnique(length + n);
  std::memmove(storage->characters + length, text, n);
  storage->length = length + n;
  storage->characters[length + n] = '\0';
  return *this;
}

void String::SetChar(size_t i, char c) {
  if (i >= length()) return;
  MakeUnique(length());
  storage->characters[i] = c;
}

char* String::MutableData() {
  if (!storage) {
    static char empty[1];
    empty[0] = '\0';
    return empty;
  }
  // A String copied after this call shares the block again, so writing through an older pointer
  // would change both; fetch the pointer anew after copying.
  MakeUnique(length());
  return storage->characters;
}

void String::Resize(size_t n, char fill) {
  size_t length = this->length();
  if (n == length) return;
  if (n == 0) {
    Release();
    return;
  }
  MakeUnique(n);
  if (n > length) std::memset(storage->characters + length, fill, n - length);
  storage->length = n;
  storage->characters[n] = '\0';
}

void String::Clear() { Release(); }
