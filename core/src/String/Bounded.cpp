// Bounded copying and searching: never write past `size` bytes, never read past a terminator.
#include <cstring>

#include "Corvanta/String.h"

namespace Corvanta::String {

size_t CopyBounded(char* destination, const char* source, size_t size) {
  if (!destination || size == 0) return 0;
  if (!source) {
    destination[0] = '\0';
    return 0;
  }
  size_t i = 0;
  for (; i + 1 < size && source[i]; ++i) destination[i] = source[i];
  destination[i] = '\0';
  return i;
}

size_t AppendBounded(char* destination, const char* source, size_t size) {
  if (!destination || size == 0) return 0;
  const void* end = std::memchr(destination, 0, size);
  if (!end) return size;
  size_t length = size_t(static_cast<const char*>(end) - destination);
  if (!source) return length;
  while (length + 1 < size && *source) destination[length++] = *source++;
  destination[length] = '\0';
  return length;
}

const char* FindChar(const char* s, char c, size_t n) {
  if (!s || c == 0) return nullptr;
  for (size_t i = 0; i < n && s[i]; ++i)
    if (s[i] == c) return s + i;
  return nullptr;
}

const char* FindLastChar(const char* s, char c, size_t n) {
  if (!s || c == 0) return nullptr;
  const char* last = nullptr;
  for (size_t i = 0; i < n && s[i]; ++i)
    if (s[i] == c) last = s + i;
  return last;
}

namespace {
// Whether the pattern stands at text; stops at the text's terminator.
bool MatchesAt(const char* text, const char* pattern, size_t m, bool fold) {
  for (size_t i = 0; i < m; ++i) {
    char a = text[i], b = pattern[i];
    if (fold ? FoldLower(a) != FoldLower(b) : a != b) return false;
  }
  return true;
}

const char* FindImpl(const char* text, const char* pattern, size_t n, bool fold) {
  if (!text || !pattern) return nullptr;
  size_t m = std::strlen(pattern);
  if (m > n) return nullptr;  // n + 1 - m < 1
  if (m == 0) return text;
  for (size_t p = 0; p <= n - m && text[p]; ++p)
    if (MatchesAt(text + p, pattern, m, fold)) return text + p;
  return nullptr;
}

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Searches from `start` for a whole-word match; `origin` is the beginning of the text, so that the
// character before a match is judged in the whole text even when the search starts further on.
const char* FindWordFrom(const char* origin, const char* start, const char* pattern, size_t n, bool fold) {
  if (!start || !pattern) return nullptr;
  size_t m = std::strlen(pattern);
  while (true) {
    const char* match = FindImpl(start, pattern, n, fold);
    if (!match) return nullptr;
    bool before = match == origin || !IsWordChar(match[-1]);
    bool after = match[m] == '\0' || !IsWordChar(match[m]);
    if (before && after) return match;
    // Search again one character further on with the bound reduced to match: no occurrence lies
    // between `start` and this match, so going straight behind it finds the same next candidate.
    size_t advance = size_t(match - start) + 1;
    if (advance > n || match[0] == '\0') return nullptr;
    n -= advance;
    start = match + 1;
  }
}

const char* FindWordImpl(const char* text, const char* pattern, size_t n, bool fold) {
  return FindWordFrom(text, text, pattern, n, fold);
}

// The finder that Replace uses, chosen by its two flags.
const char* FindForReplace(const char* origin, const char* start, const char* pattern, size_t n, bool caseSensitive,
                           bool wholeWord) {
  if (wholeWord) return FindWordFrom(origin, start, pattern, n, !caseSensitive);
  return FindImpl(start, pattern, n, !caseSensitive);
}
}  // namespace

const char* FindBounded(const char* text, const char* pattern, size_t n) { return FindImpl(text, pattern, n, false); }
const char* FindNoCase(const char* text, const char* pattern, size_t n) { return FindImpl(text, pattern, n, true); }
const char* FindWord(const char* text, const char* pattern, size_t n) { return FindWordImpl(text, pattern, n, false); }
const char* FindWordNoCase(const char* text, const char* pattern, size_t n) {
  return FindWordImpl(text, pattern, n, true);
}

const char* FindLastBounded(const char* text, const char* pattern, size_t n) {
  if (!text || !pattern) return nullptr;
  size_t limit = std::strlen(text);
  if (n < limit) limit = n;
  size_t m = std::strlen(pattern);
  if (m > limit) return nullptr;
  for (size_t p = limit - m + 1; p-- > 0;)
    if (MatchesAt(text + p, pattern, m, false)) return text + p;
  return nullptr;
}

const char* Replace(const char* source, char* destination, size_t size, const char* pattern,
                    const char* replacement, bool caseSensitive, bool wholeWord) {
  if (!source || !destination) return source;
  if (!pattern) pattern = "";
  if (!replacement) replacement = "";
  const size_t unbounded = 0x7FFFFFFF;
  auto find = [&](const char* from) { return FindForReplace(source, from, pattern, unbounded, caseSensitive, wholeWord); };
  // An empty pattern matches everywhere without consuming anything: treat it as no match.
  const char* match = *pattern ? find(source) : nullptr;
  if (!match) {
    CopyBounded(destination, source, size);
    return source;
  }
  if (size == 0) return destination;
  const size_t patternLength = std::strlen(pattern), replacementLength = std::strlen(replacement);
  size_t room = size;
  char* out = destination;
  const char* cursor = source;
  while (match) {
    size_t k = size_t(match - cursor);
    if (room <= k + replacementLength) {
      if (room > k) {
        std::memcpy(out, cursor, k);
        out += k;
        room -= k;
        size_t part = replacementLength < room - 1 ? replacementLength : room - 1;
        std::memcpy(out, replacement, part);
        out += part;
      } else {
        std::memcpy(out, cursor, room - 1);
        out += room - 1;
      }
      *out = '\0';
      return destination;
    }
    std::memcpy(out, cursor, k);
    std::memcpy(out + k, replacement, replacementLength);
    out += k + replacementLength;
    room -= k + replacementLength;
    cursor = match + patternLength;
    match = find(cursor);
  }
  CopyBounded(out, cursor, room);
  return destination;
}

}  // namespace Corvanta::String
