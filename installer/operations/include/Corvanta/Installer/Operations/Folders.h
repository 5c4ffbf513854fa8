// The operations of "create_folder" and "delete": each registers its change of the folder tree with
// the conflict manager in "checking for conflicts" and touches the disk in no phase; the conflict
// manager makes the folders and deletes what is to go at its pre-creation and commit.
//
// Paths are relative to the enclosing scope: the target path, or for a "delete" with
// "__use_source_path__" the source path, followed directly by the element's path. Inside a scope
// the path must stay in the scope folder, and a "delete" of type "recursive_folder" may not name
// the scope folder itself; outside every scope the path stands alone and must be absolute.
//
// Both are made by the file-list parser through Create and live in its operation list; every
// member is set by Create and stays.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Installer/Operations/UninstallInfo.h"

namespace Corvanta::Installer {

class CreateFolder : public FileOperation {
 public:
  // Attributes: path, conflict, uninstall, option_message, grant_everyone, optional.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  // The uninstall rule's check for a folder.
  InstallerStatus Validate() override;
  // Registers the folder and its missing ancestors for the current pass; an optional folder's
  // WARNING or ERROR comes back as SUCCESS with its message.
  InstallerStatus ConflictCheck() override;
  InstallerStatus Preflight() override;
  InstallerStatus Execute() override;

 private:
  InstallerStatus SetPath(const char* value);
  InstallerStatus SetConflict(const char* value);
  InstallerStatus SetUninstall(const char* value);
  InstallerStatus SetOptionMessage(const char* value);
  InstallerStatus SetGrantEveryone(const char* value);
  InstallerStatus SetOptional(const char* value);

  ConflictResolution conflict_;  // warn, no message
  std::string path_;
  UninstallInfo uninstall_;
  bool grantEveryone_ = true;
  bool optional_ = false;
};

class DeleteFile : public FileOperation {
 public:
  enum Type : int32_t { kFile = 0, kFolder = 1, kRecursiveFolder = 2 };

  // Attributes: type, path, warning, optional, __use_source_path__.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  // A file needs a path; the folder types accept an empty one (the scope folder).
  InstallerStatus Validate() override;
  // Weight 1024, no disk space.
  InstallerStatus CalculateDiskSpaceAndInstallDuration() override;
  // Registers the deletion for the current pass; see the algorithm in DeleteFile.cpp.
  InstallerStatus ConflictCheck() override;
  InstallerStatus Execute() override;

 private:
  InstallerStatus SetType(const char* value);
  InstallerStatus SetPath(const char* value);
  InstallerStatus SetWarning(const char* value);
  InstallerStatus SetOptional(const char* value);
  InstallerStatus SetUseSourcePath(const char* value);

  std::string path_;
  InstallerStatus warning_;  // SUCCESS unless the element gives a "warning"
  bool optional_ = false;
  bool useSourcePath_ = false;
  int32_t type_ = kFile;
};

}  // namespace Corvanta::Installer
