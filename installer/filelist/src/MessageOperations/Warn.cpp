/*
 * Stores the message as a WARNING that Message::Validate returns: the phase logs it, collects it
 * for the caller and goes on.
 */
#include "Corvanta/Installer/FileList/MessageOperations.h"

namespace Corvanta::Installer {

InstallerStatus Warn::Create(FileOperation** place, const char* const* attributes) {
  return CreateMessage<Warn>(place, attributes);
}

InstallerStatus Warn::SetMessage(const char* text) {
  result_.Assign(InstallerStatus(InstallerStatus::kWarning, Symbols.Expand(text), InstallerStatus::NoAction));
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
