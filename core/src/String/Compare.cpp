// Comparison of terminated strings; case folding is ASCII only, whatever the process locale.
#include <cstring>

#include "Corvanta/String.h"

namespace Corvanta::String {

// Ordering goes through one loop, CompareImpl, which folds both sides to lower case on request and
// ends at the first difference, at a shared terminator or after n characters. The ordering
// functions put null before any string and treat two nulls as equal, while the equality tests give
// false as soon as one side is null. The number and hex helpers work on plain character ranges.
char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
char FoldLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }

// Three-way compare of at most n characters; fold selects case folding.
int CompareImpl(const char* a, const char* b, size_t n, bool fold) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  for (size_t i = 0; i < n; ++i) {
    // Unsigned bytes keep characters above 127 behind ASCII: 0xE9 counts as 233 and follows 'z' at
    // 122.
    unsigned char ca = (unsigned char)(fold ? FoldLower(a[i]) : a[i]);
    unsigned char cb = (unsigned char)(fold ? FoldLower(b[i]) : b[i]);
    if (ca != cb) return Sign(int(ca) - int(cb));
    if (!ca) return 0;
  }
  return 0;
}
}  // namespace

int Compare(const char* a, const char* b) { return CompareImpl(a, b, SIZE_MAX, false); }
int CompareNoCase(const char* a, const char* b) { return CompareImpl(a, b, SIZE_MAX, true); }
int CompareNoCaseN(const char* a, const char* b, size_t n) { return CompareImpl(a, b, n, true); }

bool Equal(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
bool EqualNoCase(const char* a, const char* b) { return a && b && CompareImpl(a, b, SIZE_MAX, true) == 0; }

// A terminator within n counts: "ab" and "abc" match for n = 2 but not for n = 3.
bool PrefixEqualNoCase(const char* a, const char* b, size_t n) {
  return a && b && CompareImpl(a, b, n, true) == 0;
}

bool LessNoCase(const char* a, const char* b) {
  if (a == b) return false;
  if (!a) return true;
  if (!b) return false;
  return CompareImpl(a, b, SIZE_MAX, true) < 0;
}

size_t Length(const char* s) { return s ? std::strlen(s) : 0; }

int64_t ToInt64(const char* s) {
  if (!s) return 0;
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  // Accumulate as unsigned so that the extremes do not overflow a signed value.
  uint64_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) value = value * 10 + uint64_t(*s - '0');
  // For -9223372036854775808 value is 2^63, and 0 - value is 2^63 again, which converts to the
  // lowest int64_t.
  return negative ? int64_t(0 - value) : int64_t(value);
}

void ToLower(char* s) {
  if (!s) return;
  for (; *s; ++s) *s = FoldLower(*s);
}

int HexCharValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // A character that is no hex digit gives the same result as '0'.
  return 0;
}

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v % 16]; }

}  // namespace Corvanta::String
