/*
 * Checks a bounded path copy that rewrites later separators to match the first one it meets.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Corvanta/String.h"

namespace Corvanta {
namespace {

TEST(CopyPathUniformSeparators, FirstSeparatorDecides) {
  struct {
    const char* source;
    int32_t capacity;
    const char* expected;
  } cases[] = {
      {"a/b\\c\\d", 64, "a/b/c/d"}, {"c:\\x/y", 64, "c:\\x\\y"}, {"plain", 64, "plain"},
      {"abcdef", 4, "abc"},         {"abc", 1, ""},             {nullptr, 8, ""},
      {"\\a/b", 64, "\\a\\b"},
  };
  for (const auto& c : cases) {
    char out[64];
    // The 'Z' fill exposes a missing terminator: capacity 4 leaves room for "abc" and its zero,
    // capacity 1 for the zero alone.
    std::memset(out, 'Z', sizeof out);
    EXPECT_EQ(String::CopyPathUniformSeparators(c.source, out, c.capacity), out);
    EXPECT_STREQ(out, c.expected) << (c.source ? c.source : "(null)");
  }
  char out[4];
  EXPECT_EQ(String::CopyPathUniformSeparators("x", nullptr, 4), nullptr);
  EXPECT_EQ(String::CopyPathUniformSeparators("x", out, 0), nullptr);
}

}  // namespace
}  // namespace Corvanta
