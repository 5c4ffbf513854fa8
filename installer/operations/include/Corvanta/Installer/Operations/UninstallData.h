// The uninstall data file: the XML list of what an install put in place, with the rule of each
// object, the installer's localisation and the lines that undo its registry-emulation values and
// add/remove-programs entries.
//
// CreateUninstallData writes the file anew; UpdateUninstallData brings the file an earlier install
// wrote up to date with this one, through UninstallXMLUpdater. Both register the file with the
// conflict manager in "checking for conflicts" (the shared defer rule) and write it in
// "executing", under its temporary name, on the install thread.
#pragma once
#include <set>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/XMLParser.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer {

class CreateUninstallData : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  InstallerStatus Validate() override;
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Execute() override;

  // One "<uninstall_file .../>" line per recorded file, then one "<uninstall_folder .../>" per
  // recorded folder, in map order; every write is tried, the results merged.
  static InstallerStatus WriteObjectLines(LineWriter& writer, const ConflictManager::PathRuleMap& files,
                                          const ConflictManager::PathRuleMap& folders);

  InstallerStatus SetPath(const char* value);
  const std::string& GetPath() const { return path_; }

 private:
  std::string path_;  // relative to the current target path
};

class UpdateUninstallData : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  InstallerStatus Validate() override;
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  // Registers the old file for replacement; without one (or without a target path) the
  // operation has nothing to update and does nothing from then on.
  InstallerStatus ConflictCheck() override;
  // Rewrites the old file into the pre-created one. A failed update is a WARNING, and the new
  // file then receives the old contents unchanged, so the commit never puts an empty file in the
  // place of the old uninstall data.
  InstallerStatus Execute() override;

  InstallerStatus SetPath(const char* value);
  const std::string& GetPath() const { return path_; }
  bool HasNothingToUpdate() const { return nothingToUpdate_; }

 private:
  std::string path_;  // relative to the current target path
  bool nothingToUpdate_ = false;
};

// Reads an old uninstall data file and echoes it into its line writer, leaving out the entries of
// paths this install deletes and appending, before the root's end tag, the files and folders it
// adds that the old file does not list and the registry-emulation lines it has not got yet.
// Everything stays in the writer's buffer until a file is given to it (the writer has none at
// first), so nothing reaches the disk before the old file has been read whole.
class UninstallXMLUpdater : public XMLParser, public LineWriter {
 public:
  // Collects the conflict manager's results.
  UninstallXMLUpdater();

 protected:
  InstallerStatus StartDocument() override;
  InstallerStatus StartElement(const char* name, const char** attributes) override;
  InstallerStatus CharacterData(const char* bytes, int length) override;
  InstallerStatus EndElement(const char* name) override;
  InstallerStatus EndDocument() override;

 private:
  static constexpr uint32_t kNotSkipping = 0xFFFFFFFF;

  // Writes the text when a start tag still lacks its end.
  InstallerStatus ClosePendingStartTag(const char* text);
  // The queued registry-emulation lines that the old file does not hold already.
  InstallerStatus WriteQueuedRegistryLines();

  bool startTagOpen_ = false;
  uint32_t skipDepth_ = kNotSkipping;
  uint32_t depth_ = 0;
  ConflictManager::PathRuleMap installedFiles_;
  ConflictManager::PathRuleMap replacedFiles_;
  ConflictManager::PathSet deletedFiles_;
  ConflictManager::PathRuleMap installedFolders_;
  ConflictManager::PathRuleMap replacedFolders_;
  ConflictManager::PathSet deletedFolders_;
  // Every registry-emulation line the old file keeps, as this system writes such a line.
  std::set<std::string> registryLines_;
};

}  // namespace Corvanta::Installer
