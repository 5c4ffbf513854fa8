// Start-up: from the launch of the process to the first page. StartupInstaller finds and opens the
// bootstrap archive (an "Installer Tome" beside the application or on one of the product's discs),
// loads the product definitions, the localisation, the product data and the page tables from it
// (or from files named on the command line), checks the space for temporary data, refuses to run
// twice, hands over to a replacement installer, reads the earlier install folder, computes the
// system conditions and loads the first page. AutostartAfterLaunch then starts an automatic
// install when the product asks for one.
//
// Everything here runs on the main thread, once per process, before other threads use the
// bootstrap values and the global tables it fills.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

class VRKArchive;

// True when the installer may run; false when it must quit (the reason has been shown, except for
// a second instance, a replacement installer and a cancelled platform step).
[[nodiscard]] bool StartupInstaller();

// Starts the automatic install of the product data's "AutostartInstall" or of the option
// `destination`, with the option `conditions`; nothing with the option `optout`.
void AutostartAfterLaunch();

// The table through which the bootstrap archive paths are expanded: "BootstrapPath" and one key
// "CD0" to "CD5" for each product disc that is mounted and holds its archive. An undefined key
// expands to "?", so a path through a missing disc holds a '?'.
class InstallerTomeSymbolTable final : public SymbolTable {
 public:
  std::string MissingSymbol(const std::string& key) const override;
};

// The bootstrap archive paths in search order, with the disc keys in braces.
constexpr int32_t kBootstrapArchivePathCount = 14;
extern const char* const kBootstrapArchivePaths[kBootstrapArchivePathCount];
// The volume names of the discs "CD0" to "CD5".
constexpr int32_t kDiscVolumeCount = 6;
extern const char* const kDiscVolumeNames[kDiscVolumeCount];

// Fills the table: "BootstrapPath" and the key of every disc that is mounted and holds the archive
// a path of the table expects on it.
void FillTomeSymbolTable(InstallerTomeSymbolTable& table, const std::string& bootstrapFolder);

// Opens the bootstrap archive that the options `optout` or `patchlist` name, else the first of the
// table's paths that opens with at most a WARNING; *name receives the path opened or last tried.
// The caller tests whether the archive is open.
void OpenBootstrapArchive(VRKArchive& archive, std::string* name, const InstallerTomeSymbolTable& table);

// One entry of the walk of the launch folder's parent: a folder whose name holds the bootstrap
// folder prefix, that is not the one the installer runs from, that is no link and that belongs to
// the user the installer runs for goes, with everything in it, on the delete-at-exit list. The
// context is the real path of the launch folder (a std::string). Always lets the walk go on.
uint8_t CollectStaleBootstrapFolders(const File::DirEntry* entry);

// The temporary data folders that earlier runs left beside this run's (a run that was killed
// cannot remove its own) go, with everything in them, on the delete-at-exit list: folders of the
// user's private temporary folder whose name starts with the prefix, that are no link, belong to
// the user and whose run has ended (IsStaleTempDataFolder): the installer of another product may
// be running beside this one.
void CollectStaleTempDataFolders();

}  // namespace Corvanta::Installer
