// Shared internals of start-up: the main bundle's path, the data-file loads and the failure boxes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {
class SymbolTable;
}

namespace Corvanta::Installer::StartUp {

// The headings and the button of the boxes shown before the localisation is loaded.
inline constexpr char kUnableToStartUp[] = "Sorry, the installer was unable to start up.";
inline constexpr char kOK[] = "&OK";

// The path of the main application bundle ('/' form), "" when it cannot be told; tests put
// another in its place (StartUpTesting.h).
std::string MainBundlePath();

// Fills the table from the file the option names on disk, else from the data file of the archive
// (a missing optional one is no failure). The load's status.
InstallerStatus LoadDataFile(SymbolTable& table, const char* element, bool clearFirst, int32_t option,
                             ArchiveHandle archive, const char* name, bool optional);

// A box of start-up failures with one button, answered by it.
void ShowFailure(const std::vector<InstallerStatus>& statuses, const std::string& heading, const std::string& button);
// The same under the localised "{UnableToStartUp}" and "{OK}".
void ShowLocalizedFailure(const std::vector<InstallerStatus>& statuses);

}  // namespace Corvanta::Installer::StartUp
