// The operating-system services the installer's file operations and engine are written against:
// special folders, shortcuts, the uninstall folder, the user's language, the check of a target
// path, and the list of paths deleted when the installer quits. Several only answer a fixed
// result on this system (no list of installed programs, no restart, no runtime components).
//
// Folders come back in the internal form ('\' separators, a trailing '\'). The services may be
// called from any thread.
#pragma once
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The user's desktop folder; "" when it cannot be found.
std::string InstallerGetDesktopFolder();
// The user's application-data folder; the install folder when it cannot be found.
std::string InstallerGetApplicationSupportFolder();
// These have no folder of their own here: each is a copy of the install folder.
std::string InstallerGetStartMenuFolder();
std::string InstallerGetStartMenuUserFolder();
std::string InstallerGetStartMenuUserRootFolder();
std::string InstallerGetAppDataUserFolder();
std::string InstallerGetAppDataCommonFolder();
// The folder that receives the uninstall data: the folder of the path stored under the product's
// "BaseUninstallRegistryKey" (machine-wide), else "Uninstall\" inside the install folder.
std::string InstallerGetUninstallFolder();
// "\System\".
std::string InstallerGetSystemFolder();
// The "Language" text of the application bundle's Contents/Resources/Localizable.strings;
// "English" when the bundle has none.
std::string InstallerGetLanguage();

// Makes the shortcut path (either form) a symbolic link to the target's absolute path. An
// existing file or link there is replaced only once the new link exists (made under a temporary
// name beside it, then renamed over it); a folder there is left alone. MESSAGE on success, a
// WARNING otherwise: a shortcut never stops an install. The tooltip is not used here.
InstallerStatus InstallerCreateShortcut(const char* target, const char* shortcut, const char* tooltip = nullptr);
// OK, or an ERROR for a system folder or a path whose nearest existing folder cannot be
// examined. Volumes whose names are case-sensitive are accepted: every usual volume here is.
InstallerStatus InstallerCanInstallToPath(const char* path);

// OK; nothing needs installing here and *restartNeeded is left as it is.
InstallerStatus InstallerCheckDirectXVersion(int firstVersion, int secondVersion, const char* version,
                                             bool* restartNeeded);
// OK; this system keeps no list of installed programs.
InstallerStatus InstallerCreateAddRemoveProgramsEntry(const char* product, const char* iconPath,
                                                      const char* uninstallerPath, const char* installLocation,
                                                      const char* version);
InstallerStatus InstallerUpdateAddRemoveProgramsVersion(const char* product, const char* version);
void InstallerPromptForRestart();  // nothing to do
bool InstallerIsUserAdmin();       // true

// Appends the path to the delete-at-exit list (the same path may be listed twice). OK.
InstallerStatus InstallerDeleteAtExit(const char* path);
// For the termination handler: deletes every listed file (a link is deleted, never followed),
// then removes every listed folder that is empty by then, the deepest first (a folder listed
// before a folder inside it goes too), then empties the list. Each path is
// reached one folder at a time without entering a link, so list real paths: a listed path through
// a link, or one whose folder was swapped for a link since, is left alone.
void InstallerProcessDeleteAtExitList();
std::vector<std::string> InstallerGetDeleteAtExitList();

}  // namespace Corvanta::Installer
