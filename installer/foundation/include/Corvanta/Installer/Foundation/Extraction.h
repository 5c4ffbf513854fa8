// Extraction of the installer's data files from its UI data archives into the temporary data
// folder (DataFiles.h), Ogg Vorbis sounds written as WAV files on the way.
//
// A file in the temporary data folder is always complete: it is written under a temporary name
// and renamed when whole, and one thread at a time writes a given name, so a later request finds
// either nothing or the whole file. Archive member names are outside input: one that would reach
// outside the temporary data folder is refused.
//
// Every call opens its own archive and closes it before returning; any thread may call.
#pragma once
#include <cstdint>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

class VRKArchive;

// Which UI archive: the one loaded before the licence, or the main one.
constexpr int32_t kUIArchivePreload = 1;
constexpr int32_t kUIArchiveMain = 2;

// The priority every UI archive is opened at.
constexpr uint32_t kUIArchivePriority = 2000;

// The UI archive data files come from now: the preload archive before the UI-data unpack has
// started, else the main one.
int32_t CurrentUIArchive();

// Puts the data file into the temporary data folder unless it is there: from the current UI
// archive, and once more from the other when that fails.
InstallerStatus GetDataFile(const char* name);

// Opens the UI archive of the selector into `archive`: the product-data value MacOS_PreloadUIData
// or MacOS_MainUIData, else MacOS_InstallerData ("title:volume:path"; empty: the installer's own
// archive). An archive not beside the installer is looked for on a disc, which the user is asked
// to insert unless the product is a web install (then CANCEL). "VRKE" archives are opened with the
// installer state's key.
InstallerStatus OpenUIDataArchives(VRKArchive& archive, int32_t selector, uint32_t flags);

// Extracts one member (folderMode false; a "wav" name is served from its "ogg" member) or every
// file below an archive folder ending with '\' (folderMode true) into the temporary data folder,
// each without its archive folder. The most severe result of the steps.
InstallerStatus ExtractDataFile(const char* name, bool folderMode, int32_t selector, uint32_t flags);

// Writes the member to the destination (an "ogg" member decoded to the destination with the
// extension "wav") unless that file exists. Folders on the way are made.
InstallerStatus ExtractVRKFile(ArchiveHandle archive, const char* member, const char* destination);

}  // namespace Corvanta::Installer
