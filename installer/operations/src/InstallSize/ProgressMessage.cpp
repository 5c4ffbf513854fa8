/*
 * Posts a line of status text when execution reaches this element of the list. The text is
 * prepared while parsing and kept until Execute; Validate accepts an empty one.
 */
#include "Corvanta/Installer/Operations/InstallSize.h"
#include "Corvanta/Installer/State/InstallProgress.h"

namespace Corvanta::Installer {

InstallerStatus ProgressMessage::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<ProgressMessage> parser{{"message", &ProgressMessage::SetMessage}};
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus ProgressMessage::SetMessage(const char* value) {
  // Expanded once, here: a symbol that changes later does not alter the message.
  message_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus ProgressMessage::Validate() { return InstallerStatus::OK; }

InstallerStatus ProgressMessage::Execute() {
  // No format: the text is shown as parsed, not localised again.
  InstallProgress::PostStatus(message_.c_str(), "", true);
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
