// The operation of "must_exist": in "checking for conflicts" it answers whether a file or folder is
// already there before the install changes anything, and reports the element's own result (its
// "warning" or "error", else an ERROR naming the item) when it is not. It registers nothing.
//
// With no archive in scope the item is looked for on disk under the target path (the path must
// stay in that folder); with archives in scope (channel 0, reuse or patch archives) only a file can
// be required, and it is looked for by its relative name in the open archives.
//
// Made by the file-list parser through Create; Validate completes the missing-item result once.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/FileList/FileOperation.h"

namespace Corvanta::Installer {

class MustExist : public FileOperation {
 public:
  enum Type : int32_t { kNotGiven = 0, kFile = 1, kFolder = 2 };

  // Attributes: path, type, warning, error.
  static InstallerStatus Create(FileOperation** place, const char* const* attributes);

  InstallerStatus Validate() override;
  InstallerStatus ConflictCheck() override;
  InstallerStatus Execute() override;

 private:
  InstallerStatus SetPath(const char* value);
  InstallerStatus SetItemType(const char* value);
  InstallerStatus SetWarning(const char* value);
  InstallerStatus SetError(const char* value);

  std::string path_;
  int32_t type_ = kNotGiven;
  InstallerStatus missingResult_;  // SUCCESS until "warning", "error" or Validate sets it
};

}  // namespace Corvanta::Installer
