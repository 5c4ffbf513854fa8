/*
 * Reads lines of a key and the rest of the line into the table; a key it already holds keeps its
 * value and brings a warning.
 */
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/TextTokenizer.h"

namespace Corvanta::Installer {

InstallerStatus SymbolTable::ReadTable(TextTokenizer& tokenizer) {
  InstallerStatus status;
  while (!tokenizer.AtEnd()) {
    tokenizer.SkipBlanks();
    std::string key = tokenizer.NextToken();
    std::string value = tokenizer.NextLine();
    // NextLine has already consumed the line, so the loop moves on.
    if (key.empty() || key[0] == '#') continue;
    if (HasSymbol(key.c_str())) {
      status.Merge(InstallerStatus(
          InstallerStatus::kWarning,
          FormatString("A symbol table contains multiple entries with the key \"%1$s\". (SymbolTable::ReadTable)",
                       key.c_str()),
          InstallerStatus::NoAction));
      continue;
    }
    SetDefault(key.c_str(), value.c_str());
  }
  return status;
}

}  // namespace Corvanta::Installer
