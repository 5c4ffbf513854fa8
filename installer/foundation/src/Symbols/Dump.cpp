#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

InstallerStatus SymbolTable::Dump(LineWriter& writer) const {
  InstallerStatus status;
  for (const auto& [key, value] : current_) {
    // The shape ReadTable reads: the key padded to 49 characters, one blank, the value. Built
    // without a formatting buffer, so a long value is written whole rather than cut.
    // Control characters are dropped, so the file stays well-formed XML whatever a value holds.
    std::string line = XMLEscape(XMLLineText(key.c_str()));
    if (line.size() < 49) line.append(49 - line.size(), ' ');
    line += ' ';
    line += XMLEscape(XMLLineText(value));
    status.Merge(writer.WriteLine(line));
  }
  return status;
}

}  // namespace Corvanta::Installer
