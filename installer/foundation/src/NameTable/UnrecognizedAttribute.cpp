/*
 * Builds the error status that quotes an attribute's name, with nothing between the quotes for a
 * null name.
 */
#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

InstallerStatus UnrecognizedAttribute(const char* name) {
  return InstallerStatus::MakeError(
      FormatString("Unrecognized attribute \"%s\". (AttributeParser::Parse)", name ? name : ""));
}

}  // namespace Corvanta::Installer
