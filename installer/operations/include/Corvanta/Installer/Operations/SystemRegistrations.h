// Registrations with services this system does not have: the game and its tasks in a games
// explorer, a firewall exception and a file association. The operations keep their attributes
// and succeed in every phase; only the firewall entry insists on two of them. The game's
// identifier from <register_games_explorer guid="..."> is copied into every task made after it.
#pragma once
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

// The games-explorer identifier of the run: empty at start, replaced by every
// <register_games_explorer> with a "guid" when it is parsed. Main thread (the parser).
const std::string& GetGamesExplorerIdentifier();
void SetGamesExplorerIdentifier(std::string identifier);

class GamesExplorerTask : public FileOperation {
 public:
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;
  // The task's registration; nothing calls it here.
  virtual InstallerStatus RegisterTask() = 0;

  // "name" and "file": through Symbols; a text that this leaves as it was is read through the
  // product data instead, and one that comes out empty there through the page localisation.
  InstallerStatus SetName(const char* value);
  InstallerStatus SetFile(const char* value);
  // A decimal number; true when not 0.
  InstallerStatus SetAllUsers(const char* value);

  const std::string& GetName() const { return name_; }
  const std::string& GetFile() const { return file_; }
  bool IsForAllUsers() const { return allUsers_; }
  const std::string& GetGameIdentifier() const { return gameIdentifier_; }

 protected:
  GamesExplorerTask();

 private:
  std::string name_;
  std::string file_;
  bool allUsers_ = true;
  std::string gameIdentifier_;  // the run's identifier when the task was made
};

class GamesExplorerPlayTask : public GamesExplorerTask {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus RegisterTask() override;

  InstallerStatus SetArguments(const char* value);
  InstallerStatus SetWorkingFolder(const char* value);
  const std::string& GetArguments() const { return arguments_; }
  const std::string& GetWorkingFolder() const { return workingFolder_; }

 private:
  std::string arguments_;
  std::string workingFolder_;
};

class GamesExplorerSupportTask : public GamesExplorerTask {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus RegisterTask() override;
};

class RegisterInGamesExplorer : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;

  // Not kept here: replaces the run's games-explorer identifier at once.
  InstallerStatus SetGuid(const char* value);
  InstallerStatus SetExecutable(const char* value);
  const std::string& GetExecutable() const { return executable_; }

 private:
  std::string executable_;
};

class WindowsFirewallAddApp : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  // ERROR without an executable, then without a display name.
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;

  InstallerStatus SetDisplayName(const char* value);
  InstallerStatus SetExecutable(const char* value);
  const std::string& GetDisplayName() const { return displayName_; }
  const std::string& GetExecutable() const { return executable_; }

 private:
  std::string displayName_;
  std::string executable_;
};

class RegisterFileAssociation : public FileOperation {
 public:
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);
  InstallerStatus Validate() override;
  InstallerStatus Execute() override;

  InstallerStatus SetExtension(const char* value);
  InstallerStatus SetFileType(const char* value);
  InstallerStatus SetExecutable(const char* value);
  InstallerStatus SetIconIndex(const char* value);
  const std::string& GetExtension() const { return extension_; }
  const std::string& GetFileType() const { return fileType_; }
  const std::string& GetExecutable() const { return executable_; }
  const std::string& GetIconIndex() const { return iconIndex_; }

 private:
  std::string extension_;
  std::string fileType_;
  std::string executable_;
  std::string iconIndex_;  // kept as written
};

}  // namespace Corvanta::Installer
