#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/String.h"

namespace S = Corvanta::String;

namespace {
// A destination of exactly `size` bytes between two canary zones; ASan also sees the bounds of
// the heap block, so a write past `size` is caught either way.
class Guarded {
 public:
  explicit Guarded(size_t size, char fill = 'x') : size_(size), block_(size + 2 * kGuard, kCanary) {
    std::memset(data(), fill, size);
  }
  char* data() { return block_.data() + kGuard; }
  size_t size() const { return size_; }
  bool Intact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (block_[i] != kCanary || block_[kGuard + size_ + i] != kCanary) return false;
    return true;
  }

 private:
  static constexpr size_t kGuard = 16;
  static constexpr char kCanary = char(0xA5);
  size_t size_;
  std::vector<char> block_;
};
}  // namespace

TEST(StringCompare, NullsAndCase) {
  EXPECT_EQ(S::Compare(nullptr, nullptr), 0);
  EXPECT_FALSE(S::Equal(nullptr, nullptr));
  EXPECT_EQ(S::Compare(nullptr, "a"), -1);
  EXPECT_EQ(S::Compare("a", nullptr), 1);
  EXPECT_EQ(S::CompareNoCase("ABC", "abd"), -1);
  EXPECT_EQ(S::CompareNoCaseN("ABCx", "abcy", 3), 0);
  EXPECT_TRUE(S::EqualNoCase("Hello", "hELLO"));
  EXPECT_FALSE(S::EqualNoCase("\xC4", "\xE4"));  // bytes above 127 are not folded
  EXPECT_TRUE(S::PrefixEqualNoCase("Install", "INSTALLER", 7));
  EXPECT_FALSE(S::PrefixEqualNoCase(nullptr, "a", 1));
  EXPECT_TRUE(S::LessNoCase(nullptr, "a"));
  EXPECT_FALSE(S::LessNoCase("a", nullptr));
  const char* same = "x";
  EXPECT_FALSE(S::LessNoCase(same, same));
  EXPECT_TRUE(S::LessNoCase("apple", "BANANA"));
}

TEST(StringCompare, ToInt64) {
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {{"  42abc", 42}, {"-17", -17}, {"+5", 5}, {"abc", 0}, {nullptr, 0},
               {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}};
  for (const Case& c : cases) EXPECT_EQ(S::ToInt64(c.text), c.value) << (c.text ? c.text : "(null)");
  char text[] = "MiXeD\xC4";
  S::ToLower(text);
  EXPECT_STREQ(text, "mixed\xC4");
  S::ToLower(nullptr);
}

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
  Guarded none(0);
  EXPECT_EQ(S::CopyBounded(none.data(), "abc", 0), 0u);
  EXPECT_TRUE(none.Intact());
}

TEST(StringBounded, AppendBounded) {
  Guarded d(8);
  S::CopyBounded(d.data(), "abc", 8);
  EXPECT_EQ(S::AppendBounded(d.data(), "defghij", 8), 7u);
  EXPECT_STREQ(d.data(), "abcdefg");
  EXPECT_EQ(S::AppendBounded(d.data(), "z", 8), 7u);  // full: nothing appended
  EXPECT_EQ(S::AppendBounded(d.data(), nullptr, 8), 7u);
  EXPECT_TRUE(d.Intact());

  Guarded unterminated(6, 'q');
  EXPECT_EQ(S::AppendBounded(unterminated.data(), "a", 6), 6u);
  EXPECT_EQ(std::string(unterminated.data(), 6), "qqqqqq");
  EXPECT_TRUE(unterminated.Intact());
  EXPECT_EQ(S::AppendBounded(nullptr, "a", 6), 0u);
}

TEST(StringBounded, Find) {
  const char* abc = "abc";
  EXPECT_EQ(S::FindBounded(abc, "", 5), abc);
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
  EXPECT_EQ(S::FindLastBounded(rep, "ab", 5), rep + 1);
  const char* words = "foo_bar bar";
  EXPECT_EQ(S::FindWord(words, "bar", 100), words + 8);
  EXPECT_EQ(S::FindWordNoCase("xBAR", "bar", 100), nullptr);
  const char* start = "bar!";
  EXPECT_EQ(S::FindWordNoCase(start, "BAR", 100), start);
}

TEST(StringBounded, Replace) {
  char out[64];
  const char* src = "nothing here";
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
  EXPECT_EQ(S::Printf(out, sizeof out, "%I64u|%I64d|%I64x", UINT64_MAX, INT64_MIN, uint64_t(0xDEADBEEFCAFEull)), 54);
  EXPECT_STREQ(out, "18446744073709551615|-9223372036854775808|deadbeefcafe");
  Guarded small(4);
  EXPECT_EQ(S::Printf(small.data(), 4, "%I64u", uint64_t(123456)), 6);
  EXPECT_STREQ(small.data(), "123");
  EXPECT_TRUE(small.Intact());
  EXPECT_EQ(S::Printf(out, sizeof out, nullptr), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(S::Printf(nullptr, 10, "x"), 0);
  EXPECT_EQ(S::Printf(out, 0, "x"), 0);
}

TEST(StringPath, Names) {
  EXPECT_STREQ(S::GetExtension("dir.d/file"), "");
  EXPECT_STREQ(S::GetExtension("a.tar.gz"), "gz");
  EXPECT_STREQ(S::GetFileName("C:\\x/y"), "y");
  EXPECT_STREQ(S::GetFileName(nullptr), "");
  EXPECT_STREQ(S::FindExtension("a/b.txt"), ".txt");
  EXPECT_EQ(S::GetPathSeparator("a\\b/c"), '\\');
  EXPECT_EQ(S::GetPathSeparator("abc"), '/');
  const char* p = "a/b\\c";
  EXPECT_EQ(S::FindFirstSeparator(p, 10), p + 1);
  EXPECT_EQ(S::FindFirstSeparator(p, 1), nullptr);
  EXPECT_EQ(S::FindLastSeparator(p, 10), p + 3);
  EXPECT_EQ(S::FindLastSeparator(p, 3), p + 1);

  char dir[8], name[4];
  S::SplitPath("abc/def/ghij", dir, sizeof dir, name, sizeof name);
  EXPECT_STREQ(dir, "abc/def");  // cut like CopyBounded
  EXPECT_STREQ(name, "ghi");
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
  std::string inlineMax(299, 'p');
  EXPECT_TRUE(S::PathBuffer(inlineMax.c_str()).IsInline());
  std::string longPath(5000, 'q');
  S::PathBuffer heap(longPath.c_str());
  EXPECT_FALSE(heap.IsInline());
  EXPECT_EQ(heap.c_str(), longPath);
  EXPECT_EQ(S::PathBuffer(nullptr).Size(), 1u);
}

TEST(StringSmall, Hex) {
  EXPECT_EQ(S::HexCharValue('G'), 0);
  EXPECT_EQ(S::HexCharValue('f'), 15);
  EXPECT_EQ(S::HexCharValue('A'), 10);
  for (int c = 128; c < 256; ++c) EXPECT_EQ(S::HexCharValue(c), 0);
  EXPECT_EQ(S::HexDigit(31), 'F');
  EXPECT_EQ(S::HexDigit(3), '3');
}
