// The global tables, constructed before main in this order and destroyed at exit.
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

std::string LocalizationTable::MissingSymbol(const std::string& key) const { return "<" + key + ">"; }

std::string InstallerProductData::MissingSymbol(const std::string& key) const {
  return key == "DisplayProductName" ? "Installer" : "";
}

class Symbols Symbols;
class InstallerLocalization InstallerLocalization;
class PageLocalization PageLocalization;
class PageVisuals PageVisuals;
class InstallerProductData InstallerProductData;
class InstallerProductDefs InstallerProductDefs;

}  // namespace Corvanta::Installer
