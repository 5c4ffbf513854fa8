/*
 * Writes the opening line of the install log: what is being installed, into which folder and when.
 * The line is written in the preflight phase; validating and executing this operation only report
 * success. Preflight joins the product name with the variant that the conditions select, then adds
 * the folder from the installer state and the local time.
 */
#include <ctime>

#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {
namespace {

// The local time as ctime writes it ("Sun Dec 27 05:58:01 2026"), without its line feed.
std::string LocalTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[256] = "";
  // If the conversion fails, the text stays empty and the log line is still written, without a
  // time. %e pads a one-digit day with a space, as ctime does.
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

// The kind of installer this file list makes; the first condition that is set wins.
const char* Variant() {
  if (TheConditions.IsSet("MigrationInstallVT")) return " - 2.x.x Migration Installer";
  if (TheConditions.IsSet("24xMigrationInstallVT")) return " - 2.4.x Migration Installer";
  if (TheConditions.IsSet("FullInstallVT")) return " - Full Installer";
  return "";
}

}  // namespace

InstallerStatus BeginInstall::Create(FileOperation** place, const char* const* attributes) {
  return CreateWithoutAttributes<BeginInstall>(place, attributes, "BeginInstall::Create");
}

InstallerStatus BeginInstall::Validate() { return InstallerStatus::OK; }
InstallerStatus BeginInstall::Execute() { return InstallerStatus::OK; }

InstallerStatus BeginInstall::Preflight() {
  std::string title = InstallerProductData.Expand("{DisplayProductName}") + Variant();
  std::string folder = GetInstallerState().installFolder;
  // Only this copy gets forward slashes; the folder in the installer state keeps its own
  // separators.
  for (char& c : folder)
    if (c == '\\') c = '/';
  GetInstallLog().AppendLogLine(
      FormatLocalizedString("{Installing%sTo%sOn%s}", title.c_str(), folder.c_str(), LocalTimeText().c_str()));
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
