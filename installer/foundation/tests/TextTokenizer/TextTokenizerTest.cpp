/*
 * Runs TextTokenizer over short texts and checks what each read returns and where it leaves the
 * position. A case is a text and a string of step letters, which Scan carries out one after the
 * other on a single tokenizer. The position matters as much as the text read, since the next step
 * starts there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/TextTokenizer.h"

using Corvanta::Installer::InstallerStatus;
using Corvanta::Installer::TextTokenizer;

namespace {
// One scan: 't' NextToken, 'l' NextLine, 'b' SkipBlanks; each step is recorded with what it read
// and the position after it, then whether the scan is at its end.
std::vector<std::string> Scan(const std::string& text, const char* steps) {
  TextTokenizer tokenizer;
  EXPECT_EQ(tokenizer.Attach(text.data(), uint32_t(text.size())).level, InstallerStatus::kSuccess);
  std::vector<std::string> out;
  for (const char* s = steps; *s; ++s) {
    switch (*s) {
      case 't': out.push_back("t[" + tokenizer.NextToken() + "]"); break;
      case 'l': out.push_back("l[" + tokenizer.NextLine() + "]"); break;
      // SkipBlanks reads no text, so an empty entry is added for the position to be appended to.
      case 'b': tokenizer.SkipBlanks(); out.push_back(""); break;
    }
    // For "key  value" the first token is recorded as "t[key]@5": three letters and the two blanks
    // after them.
    out.back() += "@" + std::to_string(tokenizer.Position());
  }
  out.push_back(tokenizer.AtEnd() ? "end" : "more");
  return out;
}
}  // namespace

TEST(TextTokenizer, ReadsTokensAndLinesWithEveryLineEnd) {
  using V = std::vector<std::string>;
  // CR LF is one line end, so "value" and its ending run from 5 to 12. Texts containing a NUL are
  // built with an explicit length, because the literal alone would stop there.
  struct Case {
    const char* name;
    std::string text;
    const char* steps;
    V expected;
  } cases[] = {
      {"key, blanks, value, CR LF, next", "key  value\r\nnext", "tlt",
       {"t[key]@5", "l[value]@12", "t[next]@16", "end"}},
      {"a lone CR ends a line", "a\rb", "ll", {"l[a]@2", "l[b]@3", "end"}},
      {"a lone LF ends a line", "a\nb", "ll", {"l[a]@2", "l[b]@3", "end"}},
      {"two CRs are two line ends", "a\r\rb", "lll", {"l[a]@2", "l[]@3", "l[b]@4", "end"}},
      {"LF CR is two line ends", "a\n\rb", "lll", {"l[a]@2", "l[]@3", "l[b]@4", "end"}},
      {"text ending in CR consumes it", "value\r", "l", {"l[value]@6", "end"}},
      {"an empty remainder reads empty and stays", "x", "tll", {"t[x]@1", "l[]@1", "l[]@1", "end"}},
      {"a token before a line end leaves it to NextLine", "key\r\nnext", "tlt",
       {"t[key]@3", "l[]@5", "t[next]@9", "end"}},
      {"tabs and NULs are blanks after a token", std::string("k\t\0 v", 5), "tl", {"t[k]@4", "l[v]@5", "end"}},
      {"a NUL ends a token but belongs to a line", std::string("a\0b c", 5), "tl",
       {"t[a]@2", std::string("l[b c]@5"), "end"}},
      {"NUL inside a line is kept", std::string("x a\0b\n", 6), "tl", {"t[x]@2", std::string("l[a\0b]@6", 8), "end"}},
      {"vertical tab and form feed end a token", "a\vb\fc", "ttt", {"t[a]@1", "t[]@1", "t[]@1", "more"}},
      {"SkipBlanks stops at a line end", "  \n x", "bl", {"@2", "l[]@3", "more"}},
      {"trailing blanks stay in the line", "k v  \n", "tl", {"t[k]@2", "l[v  ]@6", "end"}},
      {"empty text", "", "tl", {"t[]@0", "l[]@0", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A vertical tab ends a token but is not skipped, so NextToken then returns empty and stays at
    // 1. A loop over tokens has to watch for that as well as for AtEnd.
    EXPECT_EQ(Scan(c.text, c.steps), c.expected);
  }
}

TEST(TextTokenizer, NeverReadsPastTheGivenLength) {
  // The bytes after the length are not part of the text, so no terminator is needed.
  const char text[] = {'a', 'b', ' ', 'c', 'd', 'X', 'X'};
  TextTokenizer tokenizer;
  // The text is "ab cd". If the length were ignored, the line read below would be "cdXX".
  EXPECT_EQ(tokenizer.Attach(text, 5).level, InstallerStatus::kSuccess);
  EXPECT_EQ(tokenizer.NextToken(), "ab");
  EXPECT_EQ(tokenizer.NextLine(), "cd");
  EXPECT_TRUE(tokenizer.AtEnd());
  EXPECT_EQ(tokenizer.Position(), 5u);

  // Null text: nothing to read.
  EXPECT_EQ(tokenizer.Attach(nullptr, 10).level, InstallerStatus::kSuccess);
  EXPECT_TRUE(tokenizer.AtEnd());
  EXPECT_EQ(tokenizer.NextLine(), "");
}
