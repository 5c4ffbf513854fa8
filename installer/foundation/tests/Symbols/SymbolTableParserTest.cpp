/*
 * Parses short XML texts from memory with SymbolTableParser and checks both the returned status
 * and the table. Inside the expected element each line holds a key, blanks, and the rest of the
 * line as the value. The cases vary the line ends and blanks, repeat keys with and without
 * clearing the table first, and use elements of other names.
 */
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Installer = Corvanta::Installer;
using Installer::InstallerStatus;
using Installer::SymbolTableParser;

namespace {
// The parser lives for this one call, while the table keeps what was read. The element name has to
// match the XML root exactly, including its case.
InstallerStatus Load(Installer::SymbolTable& table, const std::string& xml, bool clearFirst = true,
                     const char* element = "localization") {
  SymbolTableParser parser(table, element, clearFirst);
  return parser.LoadXMLFromMemory(xml.data(), xml.size());
}
}  // namespace

TEST(SymbolTableFile, ReadsLinesWithEveryLineEndCommentsAndKeyOnlyLines) {
  struct Case {
    const char* name;
    std::string body;  // the element's text
    const char* expansion;
  } cases[] = {
      {"LF", "A a\nB b\n", "[a][b]"},
      {"CR LF", "A a\r\nB b\r\n", "[a][b]"},
      {"CR", "A a\rB b", "[a][b]"},
      {"leading and separating blanks", "  \t A \t a\n\tB b", "[a][b]"},
      {"trailing blanks stay", "A a  \nB b\t", "[a  ][b\t]"},
      {"key-only lines define empty values", "A\nB \n", "[][]"},
      {"comments and blank lines", "# A no\n  #B no\n\n \nA a\n#\nB b", "[a][b]"},
      {"a value keeps inner blanks and braces", "A one  two\nB {A}", "[one  two][{A}]"},
      {"entities are resolved first", "A &lt;a&amp;b&gt;\nB &#x41;", "[<a&b>][A]"},
      {"keys with conversions", "%.1fMB %.1f MB\nA a\nB b", "[a][b]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    class Installer::InstallerLocalization table;
    InstallerStatus status = Load(table, "<localization>" + c.body + "</localization>");
    EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    // The square brackets make blanks at the ends of a value visible: "A a  \nB b\t" has to give
    // "[a  ][b\t]".
    EXPECT_EQ(table.Expand("[{A}][{B}]"), c.expansion);
  }
  class Installer::InstallerLocalization table;
  ASSERT_EQ(Load(table, "<localization>%.1fMB %.1f MB\n</localization>").level, InstallerStatus::kSuccess);
  // The loop does not look up the key %.1fMB, so this does. 1.25 is exact in binary and lies half
  // way, so it rounds to the even digit and gives 1.2.
  EXPECT_EQ(Installer::FormatString(table.Expand("{%.1fMB}").c_str(), 1.25), "1.2 MB");
}

TEST(SymbolTableFile, ADuplicateKeyWarnsAndKeepsTheFirstValue) {
  class Installer::InstallerProductData table;
  InstallerStatus status = Load(table, "<product_data>A first\nB b\nA second\n</product_data>", true, "product_data");
  EXPECT_EQ(status.level, InstallerStatus::kWarning);
  EXPECT_EQ(status.message, "A symbol table contains multiple entries with the key \"A\". (SymbolTable::ReadTable)");
  EXPECT_EQ(status.action.kind, InstallerStatus::kActionNone);
  // The repeated A does not stop the load: B is still read, and A keeps "first".
  EXPECT_EQ(table.Expand("{A}{B}"), "firstb");

  // A second file added without clearing: its repeated key warns too; its new keys are added.
  status = Load(table, "<product_data>A variant\nC c\n</product_data>", false, "product_data");
  EXPECT_EQ(status.level, InstallerStatus::kWarning);
  EXPECT_EQ(table.Expand("{A}{B}{C}"), "firstbc");
  // Loaded values are defaults: a reset keeps them.
  table.Set("A", "changed");
  table.ResetToDefaults();
  EXPECT_EQ(table.Expand("{A}"), "first");

  // Clearing first starts from empty, defaults included.
  EXPECT_EQ(Load(table, "<product_data>D d</product_data>", true, "product_data").level, InstallerStatus::kSuccess);
  // Product data expands an unknown key to nothing, so {A}{D} gives just "d".
  EXPECT_EQ(table.Expand("{A}{D}"), "d");
  // A reset would bring A back if clearing had removed the current values but not the defaults.
  table.ResetToDefaults();
  EXPECT_FALSE(table.HasSymbol("A"));
}

TEST(SymbolTableFile, OtherElementsAreErrorsButTheRestIsStillRead) {
  struct Case {
    const char* name;
    std::string xml;
    const char* message;
    const char* expansion;
  } cases[] = {
      {"wrong root", "<metrics>A a</metrics>", "Unknown element \"metrics\"! (SymbolTableParser::EndElement)",
       "{A}{B}"},
      {"an element inside", "<localization>A a\n<x/>B b</localization>",
       "Unknown element \"x\"! (SymbolTableParser::EndElement)", "ab"},
      {"the name is case-sensitive", "<Localization>A a</Localization>",
       "Unknown element \"Localization\"! (SymbolTableParser::EndElement)", "{A}{B}"},
      {"attributes are ignored", "<localization version=\"2\">A a</localization>", "", "a{B}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This table class leaves an unknown reference as it stands, so a key that was not read shows
    // up as {A} or {B}.
    class Installer::Symbols table;
    InstallerStatus status = Load(table, c.xml);
    // An empty expected message marks the case that must succeed.
    EXPECT_EQ(status.level, *c.message ? InstallerStatus::kError : InstallerStatus::kSuccess);
    EXPECT_EQ(status.message, c.message);
    // With a wrong root nothing is read. A foreign element inside the right one is reported too,
    // but the lines around it count: "A a\n<x/>B b" still gives "ab".
    EXPECT_EQ(table.Expand("{A}{B}"), c.expansion);
  }
}
