/*
 * Symbols takes precedence over the installer's own product type code; with neither defined the
 * result is "", which ends the search.
 */
#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

std::string GetReplacementProductCode() {
  if (Symbols.HasSymbol("ProductCode")) return Symbols.Expand("{ProductCode}");
  if (InstallerProductDefs.HasSymbol("ProductTypeCode")) return InstallerProductDefs.Expand("{ProductTypeCode}");
  return "";
}

}  // namespace Corvanta::Installer
