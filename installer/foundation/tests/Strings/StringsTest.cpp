/*
 * Checks the installer's text helpers: splitting and trimming, path forms, escaping for URLs and
 * XML, conversion to wide characters and back, and the printing of byte sizes. Most of them depend
 * on their arguments alone, so their tests need no setup. Byte sizes are the exception, because
 * their formats come from a localisation table that the whole process shares; that test clears the
 * table before and after its entries. Inputs with a NUL inside are built with an explicit length,
 * since a plain literal would end there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace I = Corvanta::Installer;

// An index past the last field gives an empty string, just as an empty field does, so the result
// does not tell the two apart. Null text is treated the same way.
TEST(InstallerStrings, GetFieldCountsEmptyFields) {
  struct Case {
    const char* text;
    int index;
    const char* field;
  } cases[] = {
      {"a:b:c", 0, "a"}, {"a:b:c", 2, "c"}, {"a:b:c", 3, ""}, {"", 0, ""},
      {"a::b", 1, ""},   {"a::b", 2, "b"},  {":a", 0, ""},    {"a:", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.index));
    EXPECT_EQ(I::StringGetField(c.text, ':', c.index), c.field);
  }
  EXPECT_EQ(I::StringGetField(nullptr, ':', 0), "");
}

TEST(InstallerStrings, SplitAppendsOnlyNonEmptyFields) {
  std::vector<std::string> out = {"before"};
  // The result is the size of the vector after the call, not the number of fields added: "before"
  // was there already, and a and b make three.
  EXPECT_EQ(I::StringSplit(":a::b:", ':', out), 3);
  EXPECT_EQ(out, (std::vector<std::string>{"before", "a", "b"}));
  std::vector<std::string> none;
  EXPECT_EQ(I::StringSplit(":::", ':', none), 0);
  EXPECT_EQ(I::StringSplit("whole", ':', none), 1);
  EXPECT_EQ(none.front(), "whole");
}

TEST(InstallerStrings, TrimsRemoveTheWholeTrailingRun) {
  EXPECT_EQ(I::StringReplaceChar("a.b.c", '.', '_'), "a_b_c");
  EXPECT_EQ(I::StringRemoveChar("\"C:\\x\" \"y\"", '"'), "C:\\x y");
  EXPECT_EQ(I::StringEnsureTrailingChar("", '\\'), "\\");
  EXPECT_EQ(I::StringEnsureTrailingChar("a\\", '\\'), "a\\");
  EXPECT_EQ(I::StringEnsureTrailingChar("a", '\\'), "a\\");
  // Only the run at the end goes; the backslash between a and b stays.
  EXPECT_EQ(I::StringTrimTrailingChar("a\\b\\\\", '\\'), "a\\b");
  EXPECT_EQ(I::StringTrimTrailingChar("\\\\", '\\'), "");
  // Both kinds of separator count, in any mix. A path that is nothing but a separator becomes
  // empty, so the root folder does not survive this call.
  EXPECT_EQ(I::PathTrimTrailingSeparators("\\a\\b/\\"), "\\a\\b");
  EXPECT_EQ(I::PathTrimTrailingSeparators("/"), "");
  EXPECT_EQ(I::PathTrimTrailingSeparators("a/b"), "a/b");
}

// Under /Volumes the root includes the volume's name; any other absolute path here gives a single
// slash, and a relative or empty path gives "<unknown>". The root comes back with slashes even if
// the path had backslashes.
TEST(InstallerStrings, RootIsTheVolumePartInSlashForm) {
  EXPECT_EQ(I::PathToPosix("\\Data\\Pages/x.xml"), "/Data/Pages/x.xml");
  EXPECT_EQ(I::PathToWindows("/Data\\Pages/x.xml"), "\\Data\\Pages\\x.xml");
  struct Case {
    const char* path;
    const char* root;
  } cases[] = {
      {"/Volumes/Disc 1/Data/x.vrk", "/Volumes/Disc 1/"},
      {"\\Volumes\\Disc 1\\Data\\x.vrk", "/Volumes/Disc 1/"},
      {"\\Users\\x", "/"},
      {"Data\\x", "<unknown>"},
      {"", "<unknown>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(I::PathGetRoot(c.path), c.root);
  }
}

TEST(InstallerStrings, UpperCaseFoldsASCIIAndHexIsLowerCase) {
  // The byte 0xe9 stays as it is, because only ASCII letters are folded.
  EXPECT_EQ(I::StringToUpper("Gravok ii.vrk\xe9"), "GRAVOK II.VRK\xe9");
  EXPECT_EQ(I::StringToHex(std::string("\x00\x7f\xff", 3)), "007fff");
  EXPECT_EQ(I::StringToHex(""), "");
}

// Works byte by byte with lower-case hex digits. The percent sign is escaped too, so a name such
// as 100% stays literal, and text that is already escaped would be escaped a second time.
TEST(InstallerStrings, URLEscapeEscapesWhatWouldChangeAFileURL) {
  struct Case {
    const char* name;
    std::string text;
    const char* escaped;
  } cases[] = {
      {"space and percent", "/My Games/100%", "/My%20Games/100%25"},
      {"tab", "\t", "%09"},
      {"high byte", "\xe9", "%e9"},
      {"braces quotes angles", "{\"<>}", "%7b%22%3c%3e%7d"},
      {"NUL", std::string("a\0b", 3), "a%00b"},
      // A '#' or '?' in a file's name would end the URL's path.
      {"fragment and query", "/Games/a?b#c&d", "/Games/a%3fb%23c&d"},
      {"kept", "/a&b:c/d=e'f", "/a&b:c/d=e'f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(I::URLEscape(c.text), c.escaped);
  }
}

// The input is gone through once, so the ampersand of an entity just written is not escaped again,
// while one that stands in the input is. Apostrophes stay, so the result does not fit an attribute
// in single quotes.
TEST(InstallerStrings, XMLEscapeWritesEntitiesOnce) {
  EXPECT_EQ(I::XMLEscape("a<b & c>"), "a&lt;b &amp; c&gt;");
  EXPECT_EQ(I::XMLEscape("say \"hi\" it's"), "say &quot;hi&quot; it's");
  EXPECT_EQ(I::XMLEscape("&amp;"), "&amp;amp;");
}

TEST(InstallerStrings, WideCharactersAreWholeUtf8Characters) {
  // "Gr\u00e4vok \u20ac\U0001F3AE": one wide character per character, so a cut keeps each whole.
  const std::string text = "Gr\xc3\xa4vok \xe2\x82\xac\xf0\x9f\x8e\xae";
  std::wstring wide = I::StringToWide(text);
  EXPECT_EQ(wide, (std::wstring{L'G', L'r', wchar_t(0xE4), L'v', L'o', L'k', L' ', wchar_t(0x20AC),
                                 wchar_t(0x1F3AE)}));
  // Three wide characters become four bytes, since the last of them takes two in UTF-8. A cut at
  // the same count of bytes would have split it.
  EXPECT_EQ(I::WideToString(wide.substr(0, 3)), "Gr\xc3\xa4");
  EXPECT_EQ(I::WideToString(wide.substr(0, 8)), "Gr\xc3\xa4vok \xe2\x82\xac");
}

// Bytes that do not form valid UTF-8 become one wide character each, which is why the overlong
// slash has length 2 and the surrogate 3. That keeps the way back exact even for names that are
// not UTF-8.
TEST(InstallerStrings, WideConversionGivesEveryStringBack) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t wideLength;
  } cases[] = {
      {"ASCII", "plain text", 10},
      {"stray continuation", "a\x80z", 3},
      {"cut sequence", "a\xe2\x82", 3},
      {"overlong slash", "\xc0\xaf", 2},
      {"surrogate", "\xed\xa0\x80", 3},
      {"above U+10FFFF", "\xf4\x90\x80\x80", 4},
      {"Latin-1 byte", "caf\xe9", 4},
      {"NUL", std::string("a\0b", 3), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring wide = I::StringToWide(c.bytes);
    EXPECT_EQ(wide.size(), c.wideLength);
    EXPECT_EQ(I::WideToString(wide), c.bytes);
  }
  // A stray byte is its signed widening, which no character has.
  EXPECT_EQ(I::StringToWide("\xe9"), std::wstring(1, wchar_t(-23)));
}

// The unit is chosen from the exact size and rounding comes afterwards: 999999999 is still below
// the limit for GB and prints as 1000.0 MB. The dash flag matters for a size of zero, which it
// turns into "--".
TEST(InstallerStrings, ByteSizesAreDecimalUnitsFromTheLocalisationTable) {
  I::InstallerLocalization.Clear();
  I::InstallerLocalization.Set("%.1fMB", "%.1f MB");
  I::InstallerLocalization.Set("%.1fGB", "%.1f Go");
  struct Case {
    uint64_t size;
    bool dash;
    const char* text;
  } cases[] = {
      {0, true, "--"},
      {0, false, "0.0 MB"},
      {999999999, false, "1000.0 MB"},
      {1000000000, false, "1.0 Go"},
      {UINT64_MAX, false, "18446744073.7 Go"},  // the full 64-bit value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(I::FormatByteSize(c.size, c.dash), c.text);
  }
  // Also leaves the shared table empty for later tests. The missing key comes back in angle
  // brackets and is still used as the format, hence the number inside them.
  I::InstallerLocalization.Clear();
  EXPECT_EQ(I::FormatByteSize(1500000, false), "<1.5MB>");  // untranslated keys show as such
}
