// ConflictResolution: what the install does when an object it makes already exists, from an
// operation's "conflict" attribute ("strategy[/message]").
//
// A plain value held by the operations that make files or folders; kReplace is the shared one for
// registrations without an attribute of their own.
#pragma once
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

class ConflictResolution {
 public:
  enum Strategy : int32_t {
    warn = 0,
    already_installed = 1,
    replace = 2,
    overlay_folders = 3,
  };

  int32_t strategy = warn;
  std::string message;  // reported instead of the standard message; empty for none

  // Fills the resolution from "strategy[/message[/ignored]]". An unknown keyword (exact case)
  // leaves the strategy warn, keeps the message and gives an ERROR.
  static InstallerStatus Parse(ConflictResolution& resolution, const char* text);
  // The verdict for a file registered where a file exists: path in '\' form, readOnly the record's
  // locked flag. Tests already_installed, overlay_folders, read-only, replace, warn in that order.
  static InstallerStatus ReplaceFile(const ConflictResolution& resolution, const std::string& path, bool readOnly);

  static const ConflictResolution kReplace;  // {replace, no message}
};

}  // namespace Corvanta::Installer
