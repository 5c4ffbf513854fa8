/*
 * Resolves data file names through a locator that callers can replace. The free functions ask the
 * locator in the slot, or the built-in one when the slot is empty.
 */
#include "Corvanta/Installer/Foundation/Services.h"
#include "Services/ServicesInternal.h"

namespace Corvanta::Installer {
namespace {
Internal::ServiceSlot<DataFileLocator> slot;
DataFileLocator& Default() {
  static DataFileLocator locator;
  return locator;
}
}  // namespace

// The built-in locator ignores the status and the extract flag and only turns the separators:
// "Data\a.txt" becomes "Data/a.txt". Null gives an empty path.
std::string DataFileLocator::ResolveDataPath(const char* name, InstallerStatus&, bool) {
  std::string path = name ? name : "";
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// An empty result means not found; a null name is answered without asking the archive.
std::string DataFileLocator::FindInstallCDDataFile(ArchiveHandle archive, const char* name) {
  if (!name || SFileHasFile(archive, name, 0, nullptr) == kLookupNotFound) return "";
  return name;
}

void SetDataFileLocator(DataFileLocator* locator) { slot.Set(locator); }
DataFileLocator& GetDataFileLocator() { return slot.Get(Default()); }

std::string ResolveDataPath(const char* name, InstallerStatus& status, bool extractFirst) {
  return GetDataFileLocator().ResolveDataPath(name, status, extractFirst);
}
std::string FindInstallCDDataFile(ArchiveHandle archive, const char* name) {
  return GetDataFileLocator().FindInstallCDDataFile(archive, name);
}

}  // namespace Corvanta::Installer
