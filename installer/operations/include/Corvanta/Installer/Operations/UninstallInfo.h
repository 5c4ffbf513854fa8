// UninstallInfo: the rule that says whether a registered file or folder is listed in the
// uninstall data and what the uninstaller does with it.
//
// A plain value. Operations own their rule as a member; the conflict manager's records and the
// result maps keep only pointers to it, so a rule lives as long as the operation list. The two
// shared rules are constants of the process.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

class UninstallInfo {
 public:
  enum Type : int32_t {
    normal = 0,
    skip = 1,
    defer = 2,
    recursive = 3,
    force_recursive = 4,
  };

  int32_t type = normal;
  std::string option_message;  // for the uninstaller; meaningful only for a recursive folder

  // The keyword ("normal", "skip", "defer", "recursive", "force_recursive"; exact case). Text that
  // is no keyword makes the type normal and gives an ERROR quoting it.
  InstallerStatus SetUninstallType(const char* text);
  // Recursive types and messages belong to folders only.
  InstallerStatus ValidateForFile() const;
  InstallerStatus ValidateForFolder() const;
  // Only recorded objects get a line in the uninstall data file.
  bool IsRecorded() const { return type != skip; }
  // The attributes after the path on the object's line: "" for normal, else type="..." (and the
  // escaped option_message of a recursive folder).
  std::string WriteAttributes() const;

  // The shared rules, each with an empty message: normal for what the record fills in on its own,
  // defer for the uninstall data file itself.
  static const UninstallInfo kNormal;
  static const UninstallInfo kDefer;
};

}  // namespace Corvanta::Installer
