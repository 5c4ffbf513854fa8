// The installer's data files (pages, images, sounds, fonts, the licence, the file list): where a
// name such as "Audio\InstallFailed.wav" is found on disk, which archive member supplies it, and
// the per-run temporary data folder that extraction (Extraction.h) writes into.
//
// Data-file names are relative paths in the internal form. The UI archives hold them below
// "InstallCD\ALL" (every product) and "InstallCD\<ProductCode>", each with a locale branch
// ("<folder>\<LocCode>"), a Global branch, "Unpack\<language>\", "Unpack\" and "EULA\" folders.
//
// Every function may be called from any thread.
#pragma once
#include <string>

#include "Corvanta/Installer/Status.h"

namespace Corvanta::Installer {

// The temporary data folder of this run, internal form with a trailing '\': a folder made fresh
// (mode 0700, never one that existed before) in the user's private temporary folder on the first
// call. "" for the whole run when it cannot be made (an error record says why).
const std::string& GetTempDataFolder();
// OK when the temporary data folder exists; else the ERROR that start-up and extraction give
// instead of writing anywhere else.
InstallerStatus RequireTempDataFolder();

}  // namespace Corvanta::Installer
