/*
 * Takes the guid and the executable of a game for Games Explorer. The executable stays in the
 * operation, while the guid goes to the shared identifier that the task operations read.
 */
#include "Corvanta/Installer/Operations/SystemRegistrations.h"

namespace Corvanta::Installer {

InstallerStatus RegisterInGamesExplorer::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<RegisterInGamesExplorer> parser{
      {"guid", &RegisterInGamesExplorer::SetGuid},
      {"executable", &RegisterInGamesExplorer::SetExecutable},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus RegisterInGamesExplorer::Validate() { return InstallerStatus::OK; }
InstallerStatus RegisterInGamesExplorer::Execute() { return InstallerStatus::OK; }

InstallerStatus RegisterInGamesExplorer::SetGuid(const char* value) {
  // Not a member: this replaces the one value shared by the whole process, so a second guid
  // overwrites the first.
  SetGamesExplorerIdentifier(Symbols.Expand(value));
  return InstallerStatus::OK;
}

InstallerStatus RegisterInGamesExplorer::SetExecutable(const char* value) {
  executable_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
