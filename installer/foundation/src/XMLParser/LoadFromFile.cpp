/*
 * Opens a path through InstallerFile and has InternalLoad parse it, unless status_ already holds
 * an error.
 */
#include "Corvanta/Installer/Foundation/InstallerFile.h"
#include "Corvanta/Installer/Foundation/XMLParser.h"

namespace Corvanta::Installer {

InstallerStatus XMLParser::LoadFromFile(const char* path) {
  InstallerFile file;
  status_.Merge(file.Open(path));
  if (status_.level >= InstallerStatus::kError) return status_;
  return InternalLoad(file.GetHandle(), path);
}

}  // namespace Corvanta::Installer
