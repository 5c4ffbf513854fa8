/*
 * Holds the places where the installer's archive may lie and fills the table that turns them into
 * real paths. The bootstrap folder is set as given, a disc's symbol only when its volume is found.
 * A symbol left unset expands to "?", by which OpenBootstrapArchive knows to skip the path.
 */
#include <cstdio>
#include <string>

#include "Corvanta/Installer/Engine/StartUp.h"
#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Installer {

const char* const kBootstrapArchivePaths[kBootstrapArchivePathCount] = {
    "{BootstrapPath}Installer Tome.vrk",   "{BootstrapPath}Installer Tome 1.vrk", "{BootstrapPath}Installer Tome 2.vrk",
    "{BootstrapPath}Installer Tome 3.vrk", "{BootstrapPath}Installer Tome 4.vrk", "{BootstrapPath}Installer Tome 5.vrk",
    "{BootstrapPath}Installer Tome 6.vrk", "{CD0}Installer Tome.vrk",             "{CD0}Installer Tome 1.vrk",
    "{CD1}Installer Tome 2.vrk",           "{CD2}Installer Tome 3.vrk",           "{CD3}Installer Tome 4.vrk",
    "{CD4}Installer Tome 5.vrk",           "{CD5}Installer Tome 6.vrk",
};

const char* const kDiscVolumeNames[kDiscVolumeCount] = {
    "Gravok II Disc 1", "Gravok II Disc 2", "Gravok II Disc 3", "Gravok II Disc 4", "Gravok II Disc 5", "Gravok II Disc 6",
};

std::string InstallerTomeSymbolTable::MissingSymbol(const std::string&) const { return "?"; }

void FillTomeSymbolTable(InstallerTomeSymbolTable& table, const std::string& bootstrapFolder) {
  table.Set("BootstrapPath", bootstrapFolder.c_str());
  for (const char* path : kBootstrapArchivePaths) {
    int disc = -1;
    char file[256];
    // "{CD1}Installer Tome 2.vrk" gives disc 1 and the file name, so "Gravok II Disc 2" is looked
    // for. Paths that begin with "{BootstrapPath}" fail to match and are skipped.
    if (std::sscanf(path, "{CD%d}%255[^?]", &disc, file) != 2 || disc < 0 || disc >= kDiscVolumeCount) continue;
    // Both archives of the first disc are looked for; the later one found wins.
    const std::string mount = FindVolumeByName(kDiscVolumeNames[disc], file);
    if (!mount.empty()) table.Set(("CD" + std::to_string(disc)).c_str(), mount.c_str());
  }
}

}  // namespace Corvanta::Installer
