/*
 * Takes the display name and the executable for a Windows Firewall entry. The setters expand
 * symbols as they store the values, and Validate then insists that both are present.
 */
#include "Corvanta/Installer/Operations/SystemRegistrations.h"

namespace Corvanta::Installer {

InstallerStatus WindowsFirewallAddApp::Create(FileOperation** place, const char* const* attributes) {
  static const AttributeParser<WindowsFirewallAddApp> parser{
      {"display_name", &WindowsFirewallAddApp::SetDisplayName},
      {"executable", &WindowsFirewallAddApp::SetExecutable},
  };
  return CreateWithAttributes(place, attributes, parser);
}

InstallerStatus WindowsFirewallAddApp::Validate() {
  // Tests the expanded text, so a symbol that expands to nothing counts as unspecified. If both
  // values are empty, only the executable is reported, since the first failure returns.
  if (executable_.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("Executable left unspecified. {ContactTechSupport} (WindowsFirewallAddApp::Validate)"));
  if (displayName_.empty())
    return InstallerStatus::MakeError(
        FormatLocalizedString("Display name left unspecified. {ContactTechSupport} (WindowsFirewallAddApp::Validate)"));
  return InstallerStatus::OK;
}

InstallerStatus WindowsFirewallAddApp::Execute() { return InstallerStatus::OK; }

InstallerStatus WindowsFirewallAddApp::SetDisplayName(const char* value) {
  displayName_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

InstallerStatus WindowsFirewallAddApp::SetExecutable(const char* value) {
  executable_ = Symbols.Expand(value);
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
