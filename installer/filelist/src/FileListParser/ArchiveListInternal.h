// What the handlers of the archive-list elements share.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Status.h"

namespace Corvanta::Installer {

// The "path" attribute of <reuse_archive> and <patch_archive>, stored as written.
struct ArchivePathAttribute {
  std::string path;
  InstallerStatus SetPath(const char* value) {
    path = value;
    return InstallerStatus::OK;
  }
};

// Parses the element's attributes into *attribute.
InstallerStatus ParseArchivePath(const char* const* attributes, ArchivePathAttribute* attribute);

// The priority of the next archive the file list opens, offset below the stamp of the archive
// scopes; the stamp moves on whether or not the archive then opens.
uint32_t TakeArchivePriority(int32_t offset);

}  // namespace Corvanta::Installer
