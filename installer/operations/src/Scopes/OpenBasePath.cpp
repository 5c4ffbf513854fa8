#include "Corvanta/Installer/Operations/Scopes.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus OpenBasePath::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<OpenBasePath> parser{{"path", &OpenBasePath::SetPath}};
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus OpenBasePath::SetPath(const char* value) {
  path_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

// Only the repack inputs read the base path, and only while the list executes.
InstallerStatus OpenBasePath::Validate() { return InstallerStatus::OK; }

InstallerStatus OpenBasePath::Execute() {
  GetInstallerState().basePath = path_;
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
