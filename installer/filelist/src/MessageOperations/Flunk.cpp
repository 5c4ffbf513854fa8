/*
 * Stores the message as an error that Message::Validate returns, so outside a non-fatal block the
 * list stops at validation, before executing.
 */
#include "Corvanta/Installer/FileList/MessageOperations.h"

namespace Corvanta::Installer {

InstallerStatus Flunk::Create(FileOperation** place, const char* const* attributes) {
  return CreateMessage<Flunk>(place, attributes);
}

InstallerStatus Flunk::SetMessage(const char* text) {
  result_.Assign(InstallerStatus::MakeError(Symbols.Expand(text)));
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
