// The String text type: 8-bit, terminated, length known, copy-on-write storage that is
// obtained and released only through the core allocator. The empty String owns no storage.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Corvanta::Text {

class String {
 public:
  String() = default;
  String(const char* text);  // NOLINT: implicit like a string literal
  String(const char* text, size_t length);
  String(std::string_view text);  // NOLINT
  String(const String& other);
  String(String&& other) noexcept;
  ~String();
  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text);

  const char* c_str() const;
  size_t length() const;
  size_t size() const { return length(); }
  bool empty() const { return length() == 0; }
  char operator[](size_t i) const { return c_str()[i]; }
  std::string_view view() const { return {c_str(), length()}; }
  std::string str() const { return std::string(view()); }

  // Mutation makes the storage private first.
  String& Append(const char* text, size_t length);
  String& Append(std::string_view text) { return Append(text.data(), text.size()); }
  String& operator+=(std::string_view text) { return Append(text); }
  String& operator+=(char c) { return Append(&c, 1); }
  void SetChar(size_t i, char c);
  char* MutableData();  // private copy, terminated, length() bytes
  void Resize(size_t length, char fill = '\0');
  void Clear();

  bool SharesStorageWith(const String& other) const { return storage && storage == other.storage; }
  bool OwnsStorage() const { return storage != nullptr; }

  friend bool operator==(const String& a, const String& b) { return a.view() == b.view(); }
  friend bool operator==(const String& a, const char* b) { return a.view() == std::string_view(b ? b : ""); }
  friend bool operator<(const String& a, const String& b) { return a.view() < b.view(); }
  friend String operator+(const String& a, std::string_view b) {
    String r(a);
    r.Append(b);
    return r;
  }

 private:
  struct Storage;
  void Release();
  void MakeUnique(size_t capacity);
  Storage* storage = nullptr;
};

}  // namespace Corvanta::Text
