/*
 * Holds one identifier string for the whole process, set from RegisterInGamesExplorer's guid and
 * read when a GamesExplorerTask is constructed.
 */
#include "Corvanta/Installer/Operations/SystemRegistrations.h"

namespace Corvanta::Installer {
namespace {
std::string& Identifier() {
  static std::string identifier;
  return identifier;
}
}  // namespace

const std::string& GetGamesExplorerIdentifier() { return Identifier(); }
void SetGamesExplorerIdentifier(std::string identifier) { Identifier() = std::move(identifier); }

}  // namespace Corvanta::Installer
