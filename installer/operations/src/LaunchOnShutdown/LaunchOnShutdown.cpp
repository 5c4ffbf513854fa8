#include "Corvanta/Installer/Operations/LaunchOnShutdown.h"

#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus LaunchOnShutdown::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<LaunchOnShutdown> parser{{"path", &LaunchOnShutdown::SetPath}};
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus LaunchOnShutdown::SetPath(const char* value) {
  path_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus LaunchOnShutdown::Validate() {
  if (path_.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("Path not specified. {ContactTechSupport} (LaunchOnShutdown::Validate)"));
  skipLaunch_ = !InstallerGetOption(kOptionSkipPostLaunch).empty();
  return InstallerStatus::OK;
}

InstallerStatus LaunchOnShutdown::ConflictCheck() {
  // The install folder may still be unchosen while the list is validated; here it is known.
  std::string program;
  return JoinScopedPath(GetInstallerState().targetPath, path_, "LaunchOnShutdown::ConflictCheck", &program);
}

InstallerStatus LaunchOnShutdown::Execute() { return InstallerStatus::OK; }

InstallerStatus LaunchOnShutdown::Postflight() {
  if (skipLaunch_) return InstallerStatus::OK;
  InstallerState& state = GetInstallerState();
  // The conflict check has refused a path that leaves the target folder, under the same scopes.
  std::string program;
  InstallerStatus joined = JoinScopedPath(state.targetPath, path_, "LaunchOnShutdown::Postflight", &program);
  if (joined.level < InstallerStatus::kError) state.SetLaunchOnShutdown(program.c_str());
  return joined;
}

}  // namespace Corvanta::Installer
