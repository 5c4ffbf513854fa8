#include "Corvanta/Installer/FileList/MessageOperations.h"

namespace Corvanta::Installer {

InstallerStatus Message::Validate() { return result_; }
InstallerStatus Message::Execute() { return InstallerStatus::OK; }

const AttributeParser<Message>& Message::Attributes() {
  // The virtual setter, so each class's own SetMessage runs.
  static const AttributeParser<Message> parser{{"message", &Message::SetMessage}};
  return parser;
}

}  // namespace Corvanta::Installer
