/*
 * Checks the text functions of Corvanta::String for ordinary input and at their edges: null
 * pointers, zero sizes, bounds that end inside a match and text that outgrows its destination.
 * Most tests run a table of cases and compare both the text written and the value returned. Writes
 * go into a Guarded destination where overrun matters, and searches read Exact copies where a read
 * past the terminator matters. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/String.h"

namespace S = Corvanta::String;

namespace {
// A destination of exactly `size` bytes between two canary zones; ASan also sees the bounds of
// the heap block, so a write past `size` is caught either way.
class Guarded {
 public:
  // A size of 4 gives a block of 36 bytes: canaries at 0 to 15 and 20 to 35, the destination at 16
  // to 19. The destination starts with a fill other than zero, so a terminator that was not
  // written shows up in the text comparison.
  explicit Guarded(size_t size, char fill = 'x') : size_(size), block_(size + 2 * kGuard, fill) {
    for (size_t i = 0; i < kGuard; ++i) block_[i] = block_[kGuard + size + i] = kCanary;
  }
  // For size 0 this is not null but points at the first canary behind the destination, so that
  // even a lone terminator written there is noticed.
  char* data() { return block_.data() + kGuard; }
  size_t size() const { return size_; }
  // Looks only at the two zones, never at the destination itself. Call it after the function under
  // test has written.
  bool Intact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (block_[i] != kCanary || block_[kGuard + size_ + i] != kCanary) return false;
    return true;
  }

 private:
  static constexpr size_t kGuard = 16;
  // The cast gives the canary the type of the block's elements. Where char is signed both sides of
  // the comparison are then -91, while a plain 0xA5 would be 165 and match nothing.
  static constexpr char kCanary = char(0xA5);
  size_t size_;
  std::vector<char> block_;
};
}  // namespace

TEST(StringCompare, NullsAndCase) {
  EXPECT_EQ(S::Compare(nullptr, nullptr), 0);
  // Two nulls rank the same in an ordering, yet they do not count as equal texts.
  EXPECT_FALSE(S::Equal(nullptr, nullptr));
  EXPECT_EQ(S::Compare(nullptr, "a"), -1);
  EXPECT_EQ(S::Compare("a", nullptr), 1);
  EXPECT_EQ(S::CompareNoCase("ABC", "abd"), -1);
  // The limit of 3 ends the comparison before 'x' and 'y', which differ.
  EXPECT_EQ(S::CompareNoCaseN("ABCx", "abcy", 3), 0);
  EXPECT_TRUE(S::EqualNoCase("Hello", "hELLO"));
  EXPECT_FALSE(S::EqualNoCase("\xC4", "\xE4"));  // bytes above 127 are not folded
  EXPECT_TRUE(S::PrefixEqualNoCase("Install", "INSTALLER", 7));
  EXPECT_FALSE(S::PrefixEqualNoCase(nullptr, "a", 1));
  EXPECT_TRUE(S::LessNoCase(nullptr, "a"));
  EXPECT_FALSE(S::LessNoCase("a", nullptr));
  const char* same = "x";
  // A text is not less than itself, as a strict ordering for sorting requires.
  EXPECT_FALSE(S::LessNoCase(same, same));
  // By bytes 'a' (97) comes after 'B' (66); only folding puts apple first.
  EXPECT_TRUE(S::LessNoCase("apple", "BANANA"));
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit. Text without a number gives 0, the same as null, so the result alone cannot tell a real
// zero from a failure.
TEST(StringCompare, ToInt64) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {{"  42abc", 42}, {"-17", -17}, {"+5", 5}, {"abc", 0}, {nullptr, 0},
               {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}};
  for (const Case& c : cases) EXPECT_EQ(S::ToInt64(c.text), c.value) << (c.text ? c.text : "(null)");
  // An array, not a pointer to a literal, because ToLower changes the text in place.
  char text[] = "MiXeD\xC4";
  S::ToLower(text);
  EXPECT_STREQ(text, "mixed\xC4");
  S::ToLower(nullptr);
}

// The size counts the terminator and the result does not: 3 bytes hold "he" and its zero, so the
// result is 2. It is the length copied, not the length of the source as with strlcpy.
TEST(StringBounded, CopyBounded) {
  struct Case {
    const char* source;
    size_t size;
    const char* expect;
    size_t result;
  } cases[] = {{"hello", 1, "", 0}, {"hello", 3, "he", 2}, {"hello", 6, "hello", 5}, {"hello", 64, "hello", 5},
               {nullptr, 8, "", 0}};
  for (const Case& c : cases) {
    Guarded d(c.size);
    EXPECT_EQ(S::CopyBounded(d.data(), c.source, c.size), c.result);
    EXPECT_STREQ(d.data(), c.expect);
    EXPECT_TRUE(d.Intact());
  }
  EXPECT_EQ(S::CopyBounded(nullptr, "a", 4), 0u);
  // With no room for a terminator there is no text to compare, so only the canaries are checked.
  Guarded none(0);
  EXPECT_EQ(S::CopyBounded(none.data(), "abc", 0), 0u);
  EXPECT_TRUE(none.Intact());
}

TEST(StringBounded, AppendBounded) {
  Guarded d(8);
  S::CopyBounded(d.data(), "abc", 8);
  // The size is that of the whole buffer, not of the room left: "abc", four more characters and
  // the terminator fill the 8 bytes.
  EXPECT_EQ(S::AppendBounded(d.data(), "defghij", 8), 7u);
  EXPECT_STREQ(d.data(), "abcdefg");
  EXPECT_EQ(S::AppendBounded(d.data(), "z", 8), 7u);  // full: nothing appended
  EXPECT_EQ(S::AppendBounded(d.data(), nullptr, 8), 7u);
  EXPECT_TRUE(d.Intact());

  // No terminator lies within the 6 bytes, so there is no end to append at: the result is the size
  // and the bytes stay as they were.
  Guarded unterminated(6, 'q');
  EXPECT_EQ(S::AppendBounded(unterminated.data(), "a", 6), 6u);
  // The length is given explicitly because the buffer holds no terminator to stop at.
  EXPECT_EQ(std::string(unterminated.data(), 6), "qqqqqq");
  EXPECT_TRUE(unterminated.Intact());
  EXPECT_EQ(S::AppendBounded(nullptr, "a", 6), 0u);
}

TEST(StringBounded, Find) {
  const char* abc = "abc";
  EXPECT_EQ(S::FindBounded(abc, "", 5), abc);
  // The match would cover offsets 4 and 5, but a bound of 4 ends at offset 3. A match has to lie
  // wholly within the bound.
  EXPECT_EQ(S::FindBounded("abcdef", "ef", 4), nullptr);
  const char* t = "abcdef";
  EXPECT_EQ(S::FindBounded(t, "ef", 6), t + 4);
  EXPECT_EQ(S::FindBounded(t, "abcdefg", 100), nullptr);  // never reads past the terminator
  EXPECT_EQ(S::FindNoCase(t, "CD", 6), t + 2);
  EXPECT_EQ(S::FindChar(t, 'c', 2), nullptr);
  EXPECT_EQ(S::FindChar(t, 'c', 3), t + 2);
  EXPECT_EQ(S::FindChar(t, 0, 3), nullptr);
  const char* slashes = "a/b/c";
  EXPECT_EQ(S::FindLastChar(slashes, '/', 100), slashes + 3);
  EXPECT_EQ(S::FindLastChar(slashes, '/', 3), slashes + 1);
  const char* rep = "xabyab";
  EXPECT_EQ(S::FindLastBounded(rep, "ab", 100), rep + 4);
  // The last "ab" covers offsets 4 and 5 and a bound of 5 ends at offset 4, so the earlier one is
  // the answer.
  EXPECT_EQ(S::FindLastBounded(rep, "ab", 5), rep + 1);
  const char* words = "foo_bar bar";
  // The "bar" at offset 4 follows an underscore, which counts as part of a word.
  EXPECT_EQ(S::FindWord(words, "bar", 100), words + 8);
  EXPECT_EQ(S::FindWordNoCase("xBAR", "bar", 100), nullptr);
  const char* start = "bar!";
  EXPECT_EQ(S::FindWordNoCase(start, "BAR", 100), start);
}

TEST(StringBounded, Replace) {
  char out[64];
  const char* src = "nothing here";
  // Returning the source says that nothing matched; the destination receives a copy all the same.
  EXPECT_EQ(S::Replace(src, out, sizeof out, "zz", "y", true, false), src);
  EXPECT_STREQ(out, "nothing here");

  struct Case {
    const char* source;
    const char* pattern;
    const char* replacement;
    bool caseSensitive, wholeWord;
    size_t size;
    const char* expect;
  } cases[] = {
      {"a-b-c", "-", "+", true, false, 64, "a+b+c"},
      {"aXa", "x", "yy", false, false, 64, "ayya"},
      {"cat concat cat", "cat", "dog", true, true, 64, "dog concat dog"},
      {"aaaa", "a", "bb", true, false, 6, "bbbbb"},    // room runs out inside a replacement
      {"xxxxa", "a", "b", true, false, 4, "xxx"},      // room runs out before the match
      {"ab", "b", "", true, false, 64, "a"},
      {"%I64d %I64u", "%I64", "%ll", true, false, 64, "%lld %llu"},
  };
  for (const Case& c : cases) {
    Guarded d(c.size);
    // The destination is returned as soon as the source holds a match, even one that the output
    // has no room for, as with "xxxxa" in 4 bytes.
    EXPECT_EQ(S::Replace(c.source, d.data(), c.size, c.pattern, c.replacement, c.caseSensitive, c.wholeWord), d.data());
    EXPECT_STREQ(d.data(), c.expect) << c.source;
    EXPECT_TRUE(d.Intact());
  }
  // An empty pattern is no match, not an endless loop.
  const char* plain = "abc";
  EXPECT_EQ(S::Replace(plain, out, sizeof out, "", "x", true, false), plain);
  EXPECT_STREQ(out, "abc");
}

TEST(StringBounded, Printf) {
  char out[64];
  // "%I64" comes in formats from data, which the compiler does not see; as a literal it would
  // warn, for it is no C format.
  const char* wide = "%I64u|%I64d|%I64x";
  const char* wideOne = "%I64u";
  // 20 + 1 + 20 + 1 + 12 characters make 54.
  EXPECT_EQ(S::Printf(out, sizeof out, wide, UINT64_MAX, INT64_MIN, uint64_t(0xDEADBEEFCAFEull)), 54);
  EXPECT_STREQ(out, "18446744073709551615|-9223372036854775808|deadbeefcafe");
  Guarded small(4);
  // The result is the length of the full text, as with snprintf, although only three digits and
  // the terminator fit.
  EXPECT_EQ(S::Printf(small.data(), 4, wideOne, uint64_t(123456)), 6);
  EXPECT_STREQ(small.data(), "123");
  EXPECT_TRUE(small.Intact());
  EXPECT_EQ(S::Printf(out, sizeof out, nullptr), 0);
  EXPECT_STREQ(out, "");
  // A null destination or a size of 0 gives 0 here, not the length the text would have. VPrintf
  // differs, see its null destination below.
  EXPECT_EQ(S::Printf(nullptr, 10, "x"), 0);
  EXPECT_EQ(S::Printf(out, 0, "x"), 0);
}

TEST(StringPath, Names) {
  // The dot belongs to a folder, so the file has no extension.
  EXPECT_STREQ(S::GetExtension("dir.d/file"), "");
  EXPECT_STREQ(S::GetExtension("a.tar.gz"), "gz");
  EXPECT_STREQ(S::GetFileName("C:\\x/y"), "y");
  EXPECT_STREQ(S::GetFileName(nullptr), "");
  EXPECT_STREQ(S::FindExtension("a/b.txt"), ".txt");
  // In a mixed path the backslash that comes first is the answer; without a separator it is a
  // slash.
  EXPECT_EQ(S::GetPathSeparator("a\\b/c"), '\\');
  EXPECT_EQ(S::GetPathSeparator("abc"), '/');
  const char* p = "a/b\\c";
  EXPECT_EQ(S::FindFirstSeparator(p, 10), p + 1);
  EXPECT_EQ(S::FindFirstSeparator(p, 1), nullptr);
  EXPECT_EQ(S::FindLastSeparator(p, 10), p + 3);
  EXPECT_EQ(S::FindLastSeparator(p, 3), p + 1);

  char dir[8], name[4];
  // The folder part keeps its closing separator, so "abc/def/" needs 9 bytes. In 8 the separator
  // is what gets lost.
  S::SplitPath("abc/def/ghij", dir, sizeof dir, name, sizeof name);
  EXPECT_STREQ(dir, "abc/def");  // cut like CopyBounded
  EXPECT_STREQ(name, "ghi");
  // Null empties both parts, so the text of the split before does not linger.
  S::SplitPath(nullptr, dir, sizeof dir, name, sizeof name);
  EXPECT_STREQ(dir, "");
  EXPECT_STREQ(name, "");

  Guarded unix(4);
  EXPECT_STREQ(S::CopyPathUnixSeparators("a\\b\\c", unix.data(), 4), "a/b");
  EXPECT_TRUE(unix.Intact());
  char win[16];
  S::CopyPathWindowsSeparators("a/b/c", win, sizeof win);
  EXPECT_STREQ(win, "a\\b\\c");
}

TEST(StringPath, PathBufferKeepsLongPathsWhole) {
  S::PathBuffer shortPath("a/b");
  EXPECT_TRUE(shortPath.IsInline());
  EXPECT_STREQ(shortPath.c_str(), "a/b");
  // With its terminator this path takes 300 bytes and still needs no heap block.
  std::string inlineMax(299, 'p');
  EXPECT_TRUE(S::PathBuffer(inlineMax.c_str()).IsInline());
  std::string longPath(5000, 'q');
  S::PathBuffer heap(longPath.c_str());
  EXPECT_FALSE(heap.IsInline());
  EXPECT_EQ(heap.c_str(), longPath);
  // Size counts the terminator: null becomes an empty text of one byte.
  EXPECT_EQ(S::PathBuffer(nullptr).Size(), 1u);
}

TEST(StringSmall, Hex) {
  // A character that is no hex digit gives the same 0 as '0', so callers have to check the
  // character themselves if the difference matters.
  EXPECT_EQ(S::HexCharValue('G'), 0);
  EXPECT_EQ(S::HexCharValue('f'), 15);
  EXPECT_EQ(S::HexCharValue('A'), 10);
  for (int c = 128; c < 256; ++c) EXPECT_EQ(S::HexCharValue(c), 0);
  // Only the low four bits count: 31 is 0x1F, which leaves 15.
  EXPECT_EQ(S::HexDigit(31), 'F');
  EXPECT_EQ(S::HexDigit(3), '3');
}

namespace {
// A terminated copy in a heap block of exactly its own size, so ASan sees any read past the terminator.
std::unique_ptr<char[]> Exact(const char* text) {
  size_t size = std::strlen(text) + 1;
  // A std::string may have spare capacity or keep short text inside itself, where a read past the
  // terminator could go unnoticed.
  std::unique_ptr<char[]> copy(new char[size]);
  std::memcpy(copy.get(), text, size);
  return copy;
}
}  // namespace

TEST(StringBounded, SearchesStopAtTheTerminatorAndTheBound) {
  auto t = Exact("abcabc");
  const char* s = t.get();
  // SIZE_MAX puts no useful limit on the search, so only the terminator can end it. Adding 1 to it
  // wraps to 0, which makes it the edge case for arithmetic on the bound too.
  EXPECT_EQ(S::FindBounded(s, "abcabcd", SIZE_MAX), nullptr);
  EXPECT_EQ(S::FindNoCase(s, "BCD", SIZE_MAX), nullptr);
  EXPECT_EQ(S::FindBounded(s, "abc", 5), s);
  EXPECT_EQ(S::FindBounded(s, "bc", 0), nullptr);  // n + 1 - length < 1
  // An empty pattern is found at the start even when the bound is 0.
  EXPECT_EQ(S::FindBounded(s, "", 0), s);
  EXPECT_EQ(S::FindBounded(nullptr, "a", 5), nullptr);
  EXPECT_EQ(S::FindBounded(s, nullptr, 5), nullptr);
  EXPECT_EQ(S::FindLastBounded(s, "abc", SIZE_MAX), s + 3);
  EXPECT_EQ(S::FindLastBounded(s, "abc", 5), s);  // the second one does not lie wholly within 5
  EXPECT_EQ(S::FindLastBounded(s, "abcabcabc", SIZE_MAX), nullptr);
  EXPECT_EQ(S::FindLastBounded(s, "a", 0), nullptr);
  EXPECT_EQ(S::FindLastBounded(nullptr, "a", 3), nullptr);
  EXPECT_EQ(S::FindChar(s, 'z', SIZE_MAX), nullptr);
  EXPECT_EQ(S::FindChar(s, 'a', 0), nullptr);
  EXPECT_EQ(S::FindChar(nullptr, 'a', 3), nullptr);
  EXPECT_EQ(S::FindLastChar(s, 'c', SIZE_MAX), s + 5);
  // The terminator is not a character to be found, unlike with strrchr.
  EXPECT_EQ(S::FindLastChar(s, 0, SIZE_MAX), nullptr);
  EXPECT_EQ(S::CompareNoCaseN("abc", "XYZ", 0), 0);
  EXPECT_EQ(S::Compare("ab", "abc"), -1);
  // As unsigned bytes 0xE4 is 228 and 'a' is 97. Compared as signed char the order would turn
  // round.
  EXPECT_EQ(S::Compare("\xE4", "a"), 1);  // unsigned bytes
}

TEST(StringBounded, FindWordFindsTheFirstQualifyingOccurrence) {
  // Letters, digits and underscores next to a match disqualify it. In "a bar1 bar_ (bar)" the ones
  // at 2 and 7 fall to '1' and '_', while the parentheses let the one at 13 through.
  struct Case {
    const char* text;
    const char* pattern;
    size_t n;
    long offset;  // -1: none
  } cases[] = {
      {"foo_bar bar", "bar", 100, 8},
      {"foo_bar bar", "bar", 11, 8},   // 8 <= 11 - 3
      {"foo_bar bar", "bar", 10, -1},  // the word would start past n - 3
      {"barbar bar", "bar", 100, 7},
      {"xbar_bar bar", "bar", 100, 9},
      {"bar", "bar", 3, 0},
      {"a bar1 bar_ (bar)", "bar", 100, 13},
      {"no words here", "xyz", 100, -1},
  };
  for (const Case& c : cases) {
    auto text = Exact(c.text);
    const char* found = S::FindWord(text.get(), c.pattern, c.n);
    EXPECT_EQ(found ? found - text.get() : -1, c.offset) << c.text << " n=" << c.n;
  }
  auto mixed = Exact("BARx Bar");
  // The "BAR" at 0 runs on into 'x', so the search goes on to offset 5.
  EXPECT_EQ(S::FindWordNoCase(mixed.get(), "bar", 100), mixed.get() + 5);
  EXPECT_EQ(S::FindWord(mixed.get(), "bar", 100), nullptr);
}

TEST(StringBounded, ReplaceRoomArithmetic) {
  // In the notes below, room is the number of bytes left with the terminator included, and k the
  // offset of the match. For "ab" with "cd" in 3 bytes, one goes to 'a' and one to the terminator,
  // which leaves one for 'c'.
  struct Case {
    const char* source;
    const char* pattern;
    const char* replacement;
    bool caseSensitive, wholeWord;
    size_t size;
    const char* expect;
  } cases[] = {
      {"ab", "b", "cd", true, false, 4, "acd"},       // room 4 > 1 + 2: the whole replacement
      {"ab", "b", "cd", true, false, 3, "ac"},        // room 3 <= 1 + 2: the part that fits
      {"ab", "b", "cd", true, false, 2, "a"},
      {"ab", "b", "cd", true, false, 1, ""},          // room <= k: room - 1 source characters
      {"a.b.c", ".", "--", true, false, 6, "a--b-"},  // runs out at the second match
      {"a.b.c", ".", "--", true, false, 8, "a--b--c"},
      {"a.b.c", ".", "--", true, false, 7, "a--b--"},  // the rest is cut by the room left
      {"Cat cat CAT concat", "CAT", "dog", false, true, 64, "dog dog dog concat"},
      {"-a-a", "-a", "+", true, true, 64, "+-a"},     // the second "-a" follows a word character
      {"a-b", "-", nullptr, true, false, 64, "ab"},   // a null replacement is the empty text
      {"xyz", "xyz", "", true, false, 64, ""},
  };
  for (const Case& c : cases) {
    Guarded d(c.size);
    EXPECT_EQ(S::Replace(c.source, d.data(), c.size, c.pattern, c.replacement, c.caseSensitive, c.wholeWord), d.data());
    EXPECT_STREQ(d.data(), c.expect) << c.source << " size " << c.size;
    EXPECT_TRUE(d.Intact());
  }
  Guarded none(0);
  S::Replace("ab", none.data(), 0, "b", "c", true, false);
  EXPECT_TRUE(none.Intact());
  char out[8] = "keep";
  // A null source leaves the destination untouched, whereas a null pattern still copies the source
  // into it.
  EXPECT_EQ(S::Replace(nullptr, out, sizeof out, "a", "b", true, false), nullptr);
  EXPECT_STREQ(out, "keep");
  const char* src = "abc";
  EXPECT_EQ(S::Replace(src, nullptr, 8, "a", "b", true, false), src);
  EXPECT_EQ(S::Replace(src, out, sizeof out, nullptr, "x", true, false), src);  // null pattern: no match
  EXPECT_STREQ(out, "abc");
}

namespace {
// VPrintf takes a va_list, which only a variadic function can start. The result is held back so
// that va_end runs before the return.
int CallVPrintf(char* destination, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = S::VPrintf(destination, size, format, args);
  va_end(args);
  return result;
}
}  // namespace

TEST(StringBounded, LongFormatsAreCutAt2047Characters) {
  // 4096 bytes are more than the 2047 characters need, so a cut seen here comes from the limit on
  // the format and not from the destination.
  std::vector<char> out(4096);
  std::string format(3000, 'a');
  format += "%d";
  EXPECT_EQ(S::Printf(out.data(), out.size(), format.c_str(), 7), 2047);
  EXPECT_EQ(std::string(out.data()), std::string(2047, 'a'));

  // The limit applies to the format, not to the output: 2045 + 2 characters just fit, and "%d"
  // then prints as one digit, which gives 2046.
  std::string exact = std::string(2045, 'c') + "%d";  // 2047 characters: kept whole
  EXPECT_EQ(S::Printf(out.data(), out.size(), exact.c_str(), 7), 2046);
  EXPECT_EQ(std::string(out.data()), std::string(2045, 'c') + "7");

  // A cut inside a conversion drops that conversion instead of leaving a dangling one.
  struct Case {
    // The lead decides where the cut falls. After 2045 characters "%%" fits exactly and prints one
    // percent sign; after 2043 only "%5.2" fits, which lacks its 'f' and is dropped.
    size_t lead;
    const char* tail;
    std::string expect;
  } cases[] = {{2046, "%I64d", std::string(2046, 'b')},
               {2044, "%I64d", std::string(2044, 'b')},  // rewritten to "%ll", the 'd' cut off
               {2045, "%%xyz", std::string(2045, 'b') + "%"},
               {2043, "%5.2fzz", std::string(2043, 'b')}};
  for (const Case& c : cases) {
    std::string cut = std::string(c.lead, 'b') + c.tail;
    // The same arguments serve every case: no conversion that would take one survives the cut, so
    // their types need not match the format.
    S::Printf(out.data(), out.size(), cut.c_str(), int64_t(1), 1.0);
    EXPECT_EQ(std::string(out.data()), c.expect) << c.lead << c.tail;
  }

  EXPECT_EQ(CallVPrintf(nullptr, 0, "%s!", "abc"), 4);  // the length the result would have
  char small[8] = "old";
  EXPECT_EQ(CallVPrintf(small, sizeof small, nullptr), 0);
  EXPECT_STREQ(small, "");
  Guarded two(2);
  EXPECT_EQ(CallVPrintf(two.data(), 2, "%I64x", uint64_t(0xABC)), 3);
  EXPECT_STREQ(two.data(), "a");
  EXPECT_TRUE(two.Intact());
}

TEST(StringPath, ExtensionsAndSplitting) {
  struct Case {
    const char* path;
    const char* extension;
    // Without a dot in the file name this is the offset of the terminator, 10 for "dir.d/file". A
    // closing dot, as in "a/b.", is pointed at although the extension after it is empty.
    size_t dotOffset;  // where FindExtension points
  } cases[] = {{"dir.d/file", "", 10}, {"dir.d\\file", "", 10}, {"a.tar.gz", "gz", 5}, {"a/b.", "", 3},
               {"noext", "", 5},       {".hidden", "hidden", 0}, {"x/", "", 2}};
  for (const Case& c : cases) {
    EXPECT_STREQ(S::GetExtension(c.path), c.extension) << c.path;
    // This compares addresses, so the result has to point into the path itself; an empty string
    // from elsewhere would fail.
    EXPECT_EQ(S::FindExtension(c.path), c.path + c.dotOffset) << c.path;
  }
  EXPECT_STREQ(S::GetExtension(nullptr), "");
  EXPECT_STREQ(S::FindExtension(nullptr), "");
  EXPECT_EQ(S::GetPathSeparator(nullptr), '/');
  EXPECT_EQ(S::FindFirstSeparator("a/b", 0), nullptr);
  EXPECT_EQ(S::FindLastSeparator(nullptr, 5), nullptr);

  Guarded dir(5), name(4);
  S::SplitPath("top/file", dir.data(), 5, nullptr, 0);  // the name is skipped
  EXPECT_STREQ(dir.data(), "top/");
  S::SplitPath("plain", dir.data(), 5, name.data(), 4);
  EXPECT_STREQ(dir.data(), "");
  EXPECT_STREQ(name.data(), "pla");
  S::SplitPath("a\\b\\", dir.data(), 5, name.data(), 4);
  EXPECT_STREQ(dir.data(), "a\\b\\");
  EXPECT_STREQ(name.data(), "");
  // One byte holds only the terminator of the folder part. The name is still right, as it is taken
  // from the path and not from the cut copy.
  S::SplitPath("long/dir/x", dir.data(), 1, name.data(), 4);
  EXPECT_STREQ(dir.data(), "");
  EXPECT_STREQ(name.data(), "x");
  EXPECT_TRUE(dir.Intact());
  EXPECT_TRUE(name.Intact());
  Guarded untouched(0);
  // A part with a null buffer or a size of 0 is skipped, also when a null buffer comes with a size
  // of 9.
  S::SplitPath("a/b", nullptr, 0, untouched.data(), 0);
  S::SplitPath(nullptr, untouched.data(), 0, nullptr, 9);
  EXPECT_TRUE(untouched.Intact());
}

TEST(StringPath, CopyPathSeparators) {
  struct Case {
    const char* source;
    size_t n;
    const char* unix;
    const char* windows;
  } cases[] = {{"a\\b/c", 16, "a/b/c", "a\\b\\c"}, {"a\\b\\c", 4, "a/b", "a\\b"}, {"a/b", 3, "a/", "a\\"},
               {"a/b", 4, "a/b", "a\\b"},          {"abc", 1, "", ""},              {nullptr, 4, "", ""}};
  for (const Case& c : cases) {
    // The destination is exactly n bytes with the terminator included, so "a/b" in 3 bytes keeps
    // "a/".
    Guarded u(c.n), w(c.n);
    EXPECT_EQ(S::CopyPathUnixSeparators(c.source, u.data(), c.n), u.data());
    S::CopyPathWindowsSeparators(c.source, w.data(), c.n);
    EXPECT_STREQ(u.data(), c.unix);
    EXPECT_STREQ(w.data(), c.windows);
    EXPECT_TRUE(u.Intact() && w.Intact());
  }
  Guarded none(0);
  S::CopyPathUnixSeparators("a", none.data(), 0);
  S::CopyPathWindowsSeparators("a", none.data(), 0);
  EXPECT_TRUE(none.Intact());
  // The destination is what is returned, so a null one comes back as null.
  EXPECT_EQ(S::CopyPathUnixSeparators("a", nullptr, 4), nullptr);
}
