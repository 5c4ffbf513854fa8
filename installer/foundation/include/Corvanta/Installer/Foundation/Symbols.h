// Symbol tables: the installer's configurable texts by key (product facts, the sentences of the
// user's language, page texts and metrics), the expansion of "{Key}" references through them, the
// two formatting functions of messages, and the reader of the symbol-table XML files.
//
// A table has no lock. The global tables are filled on the main thread during start-up and then
// read from the main and the install thread; nobody may change a table while another thread
// expands through it. Keys are case-sensitive and hold no white space.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>
#include <unordered_map>

#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/Installer/Foundation/XMLParser.h"
#include "Corvanta/RefString.h"
#include "Corvanta/Using.h"

namespace Corvanta::Installer {

class LineWriter;
class TextTokenizer;

class SymbolTable : public Using::ScopedUse {
 public:
  SymbolTable();
  ~SymbolTable() override;

  // The text that replaces a reference to a key the table does not hold: "{" key "}" here, so the
  // reference stays as written.
  virtual std::string MissingSymbol(const std::string& key) const;

  // Null keys and values count as empty texts.
  // The value for the current run only: ResetToDefaults drops it.
  void Set(const char* key, const char* value);
  // The value for now and after ResetToDefaults. "MacOS_SupportedOS" is always stored as "10,3,9".
  void SetDefault(const char* key, const char* value);
  bool HasSymbol(const char* key) const;

  // The text with every "{key}" replaced, in one pass from left to right: a replacement is never
  // scanned again, braces do not nest (the key runs to the first '}') and an unclosed brace ends
  // the expansion. Null gives "".
  std::string Expand(const char* text) const;
  // Expand for a printf format whose arguments are those of its own conversions (a key names the
  // conversions of its text: "{CouldntOpenFile%s}"). A reference whose value would take other
  // arguments, or one printf must never see (%n, a cut or unknown conversion), is replaced by the
  // missing text instead, so the result takes the format's own arguments. False (and *expanded
  // untouched) when the format itself is no such format.
  [[nodiscard]] bool ExpandFormat(const char* format, std::string* expanded) const;

  void Clear();  // both the current values and the defaults
  // The current values become the defaults again: every Set since is dropped.
  void ResetToDefaults();

  // Writes every current entry as one line "<key padded to 49> <value>", without control
  // characters (XMLLineText) and XML-escaped, in no particular order; every line is tried, the
  // writes' results merged.
  InstallerStatus Dump(LineWriter& writer) const;
  // Reads lines of a key, blanks and a value; blank lines and lines whose key starts with '#' are
  // skipped. A key the table holds already keeps its value and gives a WARNING.
  InstallerStatus ReadTable(TextTokenizer& tokenizer);

 private:
  using Map = std::unordered_map<Util::RefString, std::string, Util::RefStringHash, Util::RefStringEqual>;
  const std::string* Find(const std::string& key) const;
  Map current_;
  Map defaults_;
};

// Tables whose missing text is "<" key ">": what is left untranslated shows as such.
class LocalizationTable : public SymbolTable {
 public:
  std::string MissingSymbol(const std::string& key) const override;
};

// Each global table has a class of its own, named like the table.
class Symbols final : public SymbolTable {};
class InstallerLocalization final : public LocalizationTable {};
class PageLocalization final : public LocalizationTable {};
class PageVisuals final : public LocalizationTable {};
// "Installer" for a missing "DisplayProductName", "" for any other missing key.
class InstallerProductData final : public SymbolTable {
 public:
  std::string MissingSymbol(const std::string& key) const override;
};
class InstallerProductDefs final : public SymbolTable {};

// The file list's paths, conditions and messages; set by the start-up, the engine and the pages.
extern class Symbols Symbols;
// Every message of the installer and most user-visible texts (Localization.xml).
extern class InstallerLocalization InstallerLocalization;
// Page texts (PageLocalization.xml, then ProductData.xml).
extern class PageLocalization PageLocalization;
// Page metrics and visual values (PageVisuals.xml).
extern class PageVisuals PageVisuals;
// Product facts (ProductVariant.xml, then ProductData.xml).
extern class InstallerProductData InstallerProductData;
// Product definitions (ProductDefs.xml).
extern class InstallerProductDefs InstallerProductDefs;

// The capacity of FormatString and FormatLocalizedString: results are cut to 4095 characters.
constexpr size_t kFormatStringSize = 4096;

// printf into a standard string of at most 4095 characters.
__attribute__((format(printf, 1, 2))) std::string FormatString(const char* format, ...);
__attribute__((format(printf, 1, 0))) std::string VFormatString(const char* format, va_list args);
// The format expanded through InstallerLocalization (ExpandFormat), then printf of the arguments.
// A format that is no safe printf format is returned as it stands, without its arguments.
__attribute__((format(printf, 1, 2))) std::string FormatLocalizedString(const char* format, ...);
__attribute__((format(printf, 1, 0))) std::string VFormatLocalizedString(const char* format, va_list args);

// "{OverrideTitle}" of InstallerProductData when that table holds it, else "{DisplayProductName}".
std::string GetWindowTitle();

// Fills one table from a symbol-table XML file: a document whose only element is elementName
// (attributes ignored), its text a block of lines that ReadTable reads. Any other element is an
// ERROR, but the rest of the document is still read. The table and the name must outlive the
// parser; with clearFirst the table is emptied (also its defaults) when the document starts.
class SymbolTableParser final : public XMLParser {
 public:
  SymbolTableParser(SymbolTable& table, const char* elementName, bool clearFirst);

 private:
  InstallerStatus StartDocument() override;
  InstallerStatus StartElement(const char* name, const char** attributes) override;
  InstallerStatus CharacterData(const char* bytes, int length) override;
  InstallerStatus EndElement(const char* name) override;
  InstallerStatus EndDocument() override;

  SymbolTable& table_;
  const char* elementName_;
  bool clearFirst_;
  bool inBlock_ = false;
  std::string text_;  // the element's character data so far
};

}  // namespace Corvanta::Installer
