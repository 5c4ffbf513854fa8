/*
 * Opens an archive member and passes its handle to InternalLoad, either under the exact name given
 * or under one looked up in the archive first.
 */
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/VRK.h"
#include "Corvanta/Installer/Foundation/XMLParser.h"

namespace Corvanta::Installer {

InstallerStatus XMLParser::LoadFromArchive(ArchiveHandle archive, const char* name) {
  VRKFile file;
  status_.Merge(file.Open(name, archive));
  if (status_.level >= InstallerStatus::kError) return status_;
  return InternalLoad(file.GetHandle(), name);
}

InstallerStatus XMLParser::LoadFromPath(ArchiveHandle archive, const char* name, bool optional) {
  std::string member = FindInstallCDDataFile(archive, name);
  if (member.empty()) {
    if (optional) return InstallerStatus::OK;
    // A required file without a match is opened under the name given, so the open decides the
    // status.
    member = name ? name : "";
  }
  VRKFile file;
  status_.Merge(file.Open(member.c_str(), archive));
  // InternalLoad can return an error it has not merged into status_; merging records it.
  if (status_.level < InstallerStatus::kError) status_.Merge(InternalLoad(file.GetHandle(), member.c_str()));
  return status_;
}

}  // namespace Corvanta::Installer
