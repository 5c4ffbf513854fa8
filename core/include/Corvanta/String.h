// Null-safe, bounded functions on terminated 8-bit strings, formatting and path strings.
// Case folding is ASCII only and independent of the process locale.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Corvanta::String {

int Compare(const char* a, const char* b);
int CompareNoCase(const char* a, const char* b);
int CompareNoCaseN(const char* a, const char* b, size_t n);
bool Equal(const char* a, const char* b);
bool EqualNoCase(const char* a, const char* b);
bool PrefixEqualNoCase(const char* a, const char* b, size_t n);
bool LessNoCase(const char* a, const char* b);
size_t Length(const char* s);
int64_t ToInt64(const char* s);
void ToLower(char* s);
char FoldUpper(char c);  // ASCII toupper; bytes 128-255 unchanged
char FoldLower(char c);

size_t CopyBounded(char* destination, const char* source, size_t size);
size_t AppendBounded(char* destination, const char* source, size_t size);
const char* FindChar(const char* s, char c, size_t n);
const char* FindLastChar(const char* s, char c, size_t n);
const char* FindBounded(const char* text, const char* pattern, size_t n);
const char* FindNoCase(const char* text, const char* pattern, size_t n);
const char* FindLastBounded(const char* text, const char* pattern, size_t n);
const char* FindWord(const char* text, const char* pattern, size_t n);
const char* FindWordNoCase(const char* text, const char* pattern, size_t n);
const char* Replace(const char* source, char* destination, size_t size, const char* pattern,
                    const char* replacement, bool caseSensitive, bool wholeWord);
int VPrintf(char* destination, size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
int Printf(char* destination, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Heap copy (core allocator) of a terminated string; null gives null. Free with Memory::Free.
[[nodiscard]] char* Duplicate(const char* s);
[[nodiscard]] char* Duplicate(const char* s, const char* file, int line);

const char* GetFileName(const char* path);
const char* GetExtension(const char* path);
const char* FindExtension(const char* path);
char GetPathSeparator(const char* path);
const char* FindFirstSeparator(const char* path, size_t n);
const char* FindLastSeparator(const char* path, size_t n);
void SplitPath(const char* path, char* directory, size_t directorySize, char* name, size_t nameSize);
void CopyPathWindowsSeparators(const char* source, char* destination, size_t n);
char* CopyPathUnixSeparators(const char* source, char* destination, size_t n);
// Copies a path, making every separator after the first one the kind of the first one; at most
// capacity - 1 characters, always terminated. Null when the destination cannot be written.
char* CopyPathUniformSeparators(const char* source, char* destination, int32_t capacity);

int HexCharValue(int c);
char HexDigit(unsigned v);

// A private copy of a path that keeps ordinary paths off the heap.
class PathBuffer {
 public:
  static constexpr size_t kInline = 300;
  explicit PathBuffer(const char* text);
  ~PathBuffer();
  PathBuffer(const PathBuffer&) = delete;
  PathBuffer& operator=(const PathBuffer&) = delete;
  const char* c_str() const { return data; }
  char* get() { return data; }
  size_t Size() const { return size; }
  bool IsInline() const { return data == inlineStorage; }

 private:
  size_t size;
  char* data;
  char inlineStorage[kInline];
};

}  // namespace Corvanta::String
