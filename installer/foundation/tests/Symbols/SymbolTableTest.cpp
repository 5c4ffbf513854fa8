/*
 * Checks how symbol tables hold values and put them into text. Expand replaces {key} by its value,
 * and each table class has its own answer for an unknown key. Defaults are kept apart from set
 * values, so that a reset can return to them. Localized formatting goes one step further and
 * compares a translation's conversions with the arguments its key promises before using it. The
 * title and localization tests work on global tables, which they clear before and after use.
 */
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Using.h"

namespace Installer = Corvanta::Installer;
using Installer::InstallerStatus;
using Installer::SymbolTable;

TEST(SymbolTableExpand, ReplacesEachReferenceOnceWithTheMissingTextOfItsClass) {
  class Installer::Symbols symbols;
  class Installer::InstallerLocalization localization;
  class Installer::InstallerProductData productData;
  // The casts give the three pointers one common type, without which the braced list could not be
  // looped over.
  for (SymbolTable* table : {static_cast<SymbolTable*>(&symbols), static_cast<SymbolTable*>(&localization),
                             static_cast<SymbolTable*>(&productData)}) {
    table->Set("A", "x");
    table->Set("Self", "{Self}");
    table->Set("Ref", "{A}");
    // A key may contain an opening brace. In "{a{b}c}" the reference runs from the first { to the
    // first }, so the key is a{b and "c}" is left over as plain text.
    table->Set("a{b", "K");
  }
  // The columns differ just where a key is unknown. For {B} the first table keeps "{B}",
  // localization gives "<B>" and product data gives nothing, except that a missing
  // DisplayProductName becomes "Installer".
  struct Case {
    const char* text;
    const char* symbols;
    const char* localization;
    const char* productData;
  } cases[] = {
      {"{A}{B}", "x{B}", "x<B>", "x"},
      {"{Self}", "{Self}", "{Self}", "{Self}"},  // one replacement, never rescanned
      {"{Ref}!", "{A}!", "{A}!", "{A}!"},
      {"abc{def", "abc{def", "abc{def", "abc{def"},
      {"{A} and {B", "x and {B", "x and {B", "x and {B"},
      {"{}", "{}", "<>", ""},
      {"{a{b}c}", "Kc}", "Kc}", "Kc}"},  // braces do not nest
      {"}{A}{", "}x{", "}x{", "}x{"},
      {"{B}{A}", "{B}x", "<B>x", "x"},
      {"{DisplayProductName}", "{DisplayProductName}", "<DisplayProductName>", "Installer"},
      {"no refs", "no refs", "no refs", "no refs"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(symbols.Expand(c.text), c.symbols);
    EXPECT_EQ(localization.Expand(c.text), c.localization);
    EXPECT_EQ(productData.Expand(c.text), c.productData);
  }
  // A null text expands like an empty one.
  EXPECT_EQ(symbols.Expand(nullptr), "");
}

TEST(SymbolTableValues, DefaultsSurviveAResetAndSetValuesDoNot) {
  class Installer::Symbols table;
  table.SetDefault("Path", "default");
  table.Set("Path", "changed");
  table.Set("OnlySet", "v");
  table.SetDefault("MacOS_SupportedOS", "10,4,0");
  // SetDefault does not keep 10,4,0 for this key: the value that comes out is 10,3,9, and a reset
  // returns to that value too.
  EXPECT_EQ(table.Expand("{Path} {OnlySet} {MacOS_SupportedOS}"), "changed v 10,3,9");
  table.ResetToDefaults();
  // OnlySet has no default, so the reset removes it and its reference stays in the text.
  EXPECT_EQ(table.Expand("{Path} {OnlySet} {MacOS_SupportedOS}"), "default {OnlySet} 10,3,9");
  EXPECT_FALSE(table.HasSymbol("OnlySet"));
  table.ResetToDefaults();  // the defaults are still there after a reset
  EXPECT_TRUE(table.HasSymbol("Path"));
  // Set does not special-case the supported systems; only defaults are fixed.
  table.Set("MacOS_SupportedOS", "11");
  EXPECT_EQ(table.Expand("{MacOS_SupportedOS}"), "11");
  table.Clear();
  // Clear drops the defaults as well, so this reset has nothing to bring back.
  table.ResetToDefaults();
  EXPECT_FALSE(table.HasSymbol("Path"));
  EXPECT_FALSE(table.HasSymbol("MacOS_SupportedOS"));
}

TEST(SymbolTableValues, KeysAreCaseSensitiveAndNullIsEmpty) {
  class Installer::Symbols table;
  table.Set("Key", nullptr);
  table.Set(nullptr, "empty key");
  EXPECT_TRUE(table.HasSymbol("Key"));
  EXPECT_FALSE(table.HasSymbol("key"));
  // A null key is stored as the empty key, which {} then finds. The reference {key} differs from
  // Key in case and stays as it is.
  EXPECT_EQ(table.Expand("[{Key}][{}][{key}]"), "[][empty key][{key}]");
}

TEST(SymbolTableWindowTitle, PrefersTheOverrideTitle) {
  // The window title is read from a global table, so it is emptied first to remove what other
  // tests may have left, and again at the end.
  Installer::InstallerProductData.Clear();
  EXPECT_EQ(Installer::GetWindowTitle(), "Installer");
  Installer::InstallerProductData.SetDefault("DisplayProductName", "Example Product");
  EXPECT_EQ(Installer::GetWindowTitle(), "Example Product");
  Installer::InstallerProductData.Set("OverrideTitle", "Example Setup");
  EXPECT_EQ(Installer::GetWindowTitle(), "Example Setup");
  Installer::InstallerProductData.Clear();
}

TEST(SymbolTableFormat, FormatStringCutsAt4095Characters) {
  std::string text(5000, 'a');
  std::string result = Installer::FormatString("%s!", text.c_str());
  // The result would be 5001 characters long. The cut at 4095 also loses the "!" at its end.
  EXPECT_EQ(result, std::string(4095, 'a'));
  EXPECT_EQ(Installer::FormatString("%1$s=%2$d", "k", 3), "k=3");
}

// A translated text reaches printf only when it takes what the callers of its key pass.
class SymbolTableLocalizedFormat : public ::testing::Test {
 protected:
  // Clearing at both ends lets each test start with no translations and leave none behind.
  void SetUp() override { Installer::InstallerLocalization.Clear(); }
  void TearDown() override { Installer::InstallerLocalization.Clear(); }
};

TEST_F(SymbolTableLocalizedFormat, ShowsTheKeyOfATranslationThatDoesNotFitItsArguments) {
  // The first key holds conversions itself. Its %d, %s and %s state what callers pass for it, here
  // 7, "/a" and "/Vol/", and a translation is measured against them.
  const char* kFormat = "{MediaError%dReading%sonDisk%s} {ContactTechSupport} (Test::Case)";
  // This is the key with its arguments filled in, shown in place of a translation that is
  // undefined or rejected.
  const char* kMediaKey = "<MediaError7Reading/aonDisk/Vol/>";
  // A translation may change flags, widths and order, but not the kinds of arguments it takes. %x
  // fits the int 7, while %lld would read more than was passed, and a fourth %s would read an
  // argument nobody supplied. Numbered conversions must name each argument, so %3$s and %1$d
  // without a second one are refused.
  struct Case {
    const char* name;
    const char* media;    // the text of MediaError%dReading%sonDisk%s; null: undefined
    const char* support;  // the text of ContactTechSupport; null: undefined
    std::string expected;
  } cases[] = {
      {"both fit", "Error %d reading %s on %s.", "Call us.", "Error 7 reading /a on /Vol/. Call us. (Test::Case)"},
      {"undefined keys still print their arguments", nullptr, nullptr,
       std::string(kMediaKey) + " <ContactTechSupport> (Test::Case)"},
      {"a stray conversion", "Error %d reading %s on %s %s.", "Call us.",
       std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"conversions swapped", "Error %s reading %d on %s.", "Call us.", std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"%n is never printed", "Error %d reading %s%n on %s.", "Call us.",
       std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"a 64-bit conversion for an int", "Error %lld reading %s on %s.", "Call us.",
       std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"a star takes an argument of its own", "Error %*d reading %s on %s.", "Call us.",
       std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"glibc's own conversions", "Error %d reading %s on %s: %m", "Call us.",
       std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"a width beyond the result", "Error %d reading %s on %999999s.", "Call us.",
       std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"a conversion in a text that takes none", "Error %d reading %s on %s.", "Call 100% us",
       "Error 7 reading /a on /Vol/. <ContactTechSupport> (Test::Case)"},
      {"a percent cut off at the end of a text", "Error %d reading %s on %s.", "Call 100%",
       "Error 7 reading /a on /Vol/. <ContactTechSupport> (Test::Case)"},
      {"flags, widths and other sizes of the same classes", "Error %x reading %.2s on %-6s.", "100%% sure.",
       "Error 7 reading /a on /Vol/ . 100% sure. (Test::Case)"},
      {"a short is read as an int", "Error %hd reading %s on %s.", "", "Error 7 reading /a on /Vol/.  (Test::Case)"},
      {"numbered conversions may reorder the arguments", "On %3$s: error %1$d reading %2$s.", "Call us.",
       "On /Vol/: error 7 reading /a. Call us. (Test::Case)"},
      {"a numbered argument left out", "On %3$s: error %1$d.", "Call us.",
       std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"a numbered argument read as two classes", "%2$s %2$d %1$d %3$s", "Call us.",
       std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"numbered and unnumbered mixed", "On %3$s: error %d reading %s.", "Call us.",
       std::string(kMediaKey) + " Call us. (Test::Case)"},
      {"a numbered text beside a broken one", "On %3$s: error %1$d reading %2$s.", "Call 100% us",
       std::string(kMediaKey) + " <ContactTechSupport> (Test::Case)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows with a null text need the key to be undefined, so nothing may remain from the row
    // before.
    Installer::InstallerLocalization.Clear();
    if (c.media) Installer::InstallerLocalization.SetDefault("MediaError%dReading%sonDisk%s", c.media);
    // Null is skipped because an undefined key differs from an empty text: the first prints
    // <ContactTechSupport>, the second nothing.
    if (c.support) Installer::InstallerLocalization.SetDefault("ContactTechSupport", c.support);
    // Each text is normally judged by itself, so a broken support text leaves an unnumbered media
    // text in use. In the last row the media text is numbered, and then both are shown as keys.
    EXPECT_EQ(Installer::FormatLocalizedString(kFormat, 7, "/a", "/Vol/"), c.expected);
  }
}

TEST_F(SymbolTableLocalizedFormat, ReadsTheWindowsSizePrefixAsTheCoresFormatterDoes) {
  Installer::InstallerLocalization.SetDefault("Error%dCreating%sWith%dBytes", "Error %d creating %s (%I64d bytes)");
  // The key takes an int where its text takes a 64-bit number: shown as the key.
  EXPECT_EQ(Installer::FormatLocalizedString("{Error%dCreating%sWith%dBytes}", 5, "/f", 9),
            "<Error5Creating/fWith9Bytes>");
  // Key and text now both take 64 bits, so the translation is used. 1ll << 40 is 1099511627776,
  // which would not fit an int.
  Installer::InstallerLocalization.SetDefault("Written%lldBytes", "%I64d bytes written");
  EXPECT_EQ(Installer::FormatLocalizedString("{Written%lldBytes}", 1ll << 40), "1099511627776 bytes written");
}

TEST_F(SymbolTableLocalizedFormat, AFormatThatPrintfMustNotSeeIsReturnedAsItStands) {
  Installer::InstallerLocalization.SetDefault("Key", "value");
  const char* format = "{Key} %n";  // not a literal: the compiler's own check does not see it
  // %n makes printf write through its argument. The whole format is handed back untouched, so even
  // {Key} is not expanded.
  EXPECT_EQ(Installer::FormatLocalizedString(format, nullptr), "{Key} %n");
  EXPECT_EQ(Installer::FormatLocalizedString("{Key} %s", "arg"), "value arg");
}

TEST(SymbolTableModule, ATableHoldsAUseOfItsModuleWhichDependsOnMemory) {
  Corvanta::Using::Module* module = Corvanta::Using::FindModule("SymbolTable");
  // Global tables may hold uses of the module already, so the count is compared with this starting
  // value and not with zero.
  int16_t uses = module->useCount;
  {
    // The constructor adds one use and the destructor at the end of the block takes it away again.
    class Installer::PageVisuals table;
    EXPECT_EQ(module->useCount, uses + 1);
  }
  EXPECT_EQ(module->useCount, uses);
  bool dependsOnMemory = false;
  // Links name a module by its index and not by a pointer, so the list is searched for the index
  // of the memory module.
  for (Corvanta::Using::Link* link = module->dependencies; link; link = link->next)
    dependsOnMemory |= link->module == Corvanta::Using::FindModule("Corvanta::Memory")->index;
  EXPECT_TRUE(dependsOnMemory);
}
