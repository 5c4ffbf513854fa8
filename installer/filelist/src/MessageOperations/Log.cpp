/*
 * Stores the message as a MESSAGE status, which Message::Validate returns: the phase logs it, does
 * not collect it and goes on.
 */
#include "Corvanta/Installer/FileList/MessageOperations.h"

namespace Corvanta::Installer {

InstallerStatus Log::Create(FileOperation** place, const char* const* attributes) {
  return CreateMessage<Log>(place, attributes);
}

InstallerStatus Log::SetMessage(const char* text) {
  result_.Assign(InstallerStatus(InstallerStatus::kMessage, Symbols.Expand(text), InstallerStatus::NoAction));
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
