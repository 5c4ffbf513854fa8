/*
 * Gathers the character data of one named element and turns it into symbols when that element
 * ends. StartElement opens the block, CharacterData appends each piece, and EndElement hands the
 * whole text to SymbolTable::ReadTable. Reading waits for the end because a piece may stop in the
 * middle of a line.
 */
#include <algorithm>
#include <cstdint>

#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/TextTokenizer.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

SymbolTableParser::SymbolTableParser(SymbolTable& table, const char* elementName, bool clearFirst)
    : table_(table), elementName_(elementName ? elementName : ""), clearFirst_(clearFirst) {
  text_.reserve(4096);
}

InstallerStatus SymbolTableParser::StartDocument() {
  // Without the clear, old symbols stay, and ReadTable keeps them against new lines with the same
  // key.
  if (clearFirst_) table_.Clear();
  return InstallerStatus::OK;
}

InstallerStatus SymbolTableParser::StartElement(const char* name, const char**) {
  if (String::Equal(name, elementName_)) {
    inBlock_ = true;
    return InstallerStatus::OK;
  }
  return InstallerStatus::MakeError(FormatString("Unknown element \"%s\"! (SymbolTableParser::StartElement)", name));
}

InstallerStatus SymbolTableParser::CharacterData(const char* bytes, int length) {
  if (inBlock_ && length > 0) text_.append(bytes, size_t(length));
  return InstallerStatus::OK;
}

InstallerStatus SymbolTableParser::EndElement(const char* name) {
  if (!String::Equal(name, elementName_))
    return InstallerStatus::MakeError(FormatString("Unknown element \"%s\"! (SymbolTableParser::EndElement)", name));
  TextTokenizer tokenizer;
  // The tokenizer counts in 32 bits, so the length is capped instead of wrapping round.
  InstallerStatus status = tokenizer.Attach(text_.data(), uint32_t(std::min<size_t>(text_.size(), UINT32_MAX)));
  if (status.level == InstallerStatus::kSuccess) status = table_.ReadTable(tokenizer);
  // A second element of the name reads only its own lines.
  text_.clear();
  inBlock_ = false;
  return status;
}

InstallerStatus SymbolTableParser::EndDocument() { return InstallerStatus::OK; }

}  // namespace Corvanta::Installer
