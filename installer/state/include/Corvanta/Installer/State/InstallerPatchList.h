// The patch list "installerpatch.lst" of a patch archive, read into the installer state's map.
//
// The list is text: one record per line (CR LF, LF or CR), fields separated by ';': digest 0,
// digest 1, text 2, digest 3, text 4 (further fields are ignored, missing ones empty, nothing
// trimmed). A digest is 32 hexadecimal digits (further characters are ignored); a field of fewer
// than 2 characters is the zero digest and a character that is no digit counts as 0. Lines of
// fewer than 2 characters are skipped, and so are lines with a digest field of 2 to 31
// characters. Runs on the thread that reads the file list.
#pragma once
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

// Adds the archive's records to the map, each under its digest 0 (a later record replaces an
// earlier one of the same digest). The read's ERROR when the member is missing or unreadable;
// the map is then unchanged.
[[nodiscard]] InstallerStatus ReadInstallerPatchList(InstallerPatchMap& map, ArchiveHandle archive);

}  // namespace Corvanta::Installer
