// The install request: turns the user's decision to install (or an automatic install) into a
// running install thread. Main thread only.
#pragma once
#include <string_view>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// Sets the listed options as one-time conditions, loads the file list when needed, shows the
// licence, settles the install folder, completes or undoes a commit an earlier run left
// unfinished, checks conflicts, creates the new objects under temporary names and starts the
// install thread, which then owns the engine's busy flag. Does nothing while a request or run is
// under way. Every other end clears the busy flag; each failure is reported before it ends (a
// declined licence, a stop request and an empty install folder end it in silence). The install
// folder is "{OriginalInstallPath}" when the symbol is defined, else the one the installer state
// holds (start-up's or the folder choice's), else the automatic-install folder.
void StartInstall(std::string_view conditions);

// Loads, validates and sizes the installer file list into the engine and reports its own failures;
// a CANCEL with an empty text is a failure it has already shown. The list comes from the
// temporary data folder (extracted from the product's own archive) or from the main UI data
// archive; a loose "InstallerFileList.xml" beside the installer only with the developers'
// setting CORVANTA_LOOSE_FILE_LIST=1. The archive member is fixed by the first load that reads
// the archive.
InstallerStatus LoadFileList();

// Sets each name of the ','-separated list as a one-time condition, up to the first empty field.
void SetConditionsFromList(std::string_view list);

}  // namespace Corvanta::Installer
