/*
 * Collects the extension, file type, executable and icon index of a file association. Create hands
 * the attributes to a parser that calls the matching setters, and each setter stores its text with
 * the symbols expanded.
 */
#include "Corvanta/Installer/Operations/SystemRegistrations.h"

namespace Corvanta::Installer {

InstallerStatus RegisterFileAssociation::Create(FileOperation** place, const char* const* attributes) {
  // An attribute is tied to its setter only by its name in this table, so a new one needs both an
  // entry here and a setter.
  static const AttributeParser<RegisterFileAssociation> parser{
      {"extension", &RegisterFileAssociation::SetExtension},
      {"file_type", &RegisterFileAssociation::SetFileType},
      {"executable", &RegisterFileAssociation::SetExecutable},
      {"icon_index", &RegisterFileAssociation::SetIconIndex},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus RegisterFileAssociation::Validate() { return InstallerStatus::OK; }
InstallerStatus RegisterFileAssociation::Execute() { return InstallerStatus::OK; }

InstallerStatus RegisterFileAssociation::SetExtension(const char* value) {
  extension_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus RegisterFileAssociation::SetFileType(const char* value) {
  fileType_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus RegisterFileAssociation::SetExecutable(const char* value) {
  executable_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus RegisterFileAssociation::SetIconIndex(const char* value) {
  // The index is kept as expanded text and is not parsed, so a value that is no number is not
  // noticed here.
  iconIndex_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
