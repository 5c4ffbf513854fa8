// The install request: turns the user's decision to install (or an automatic install) into a
// running install thread. Main thread only.
#pragma once
#include <string_view>

#include "Corvanta/Installer/Status.h"

namespace Corvanta::Installer {

// Sets the listed options as one-time conditions, loads the file list when needed, shows the
// licence, settles the install folder, checks conflicts, creates the new objects under temporary
// names and starts the install thread. Does nothing while a request or run is under way.
void StartInstall(std::string_view conditions);

// Loads, validates and sizes the installer file list into the engine and reports its own failures;
// a CANCEL with an empty text is a failure it has already shown.
InstallerStatus LoadFileList();

// Sets each name of the ','-separated list as a one-time condition, up to the first empty field.
void SetConditionsFromList(std::string_view list);

}  // namespace Corvanta::Installer
