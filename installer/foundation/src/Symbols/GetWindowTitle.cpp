/*
 * Takes the window title from the product data: the OverrideTitle symbol when there is one,
 * otherwise DisplayProductName.
 */
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

std::string GetWindowTitle() {
  return InstallerProductData.Expand(InstallerProductData.HasSymbol("OverrideTitle") ? "{OverrideTitle}"
                                                                                       : "{DisplayProductName}");
}

}  // namespace Corvanta::Installer
