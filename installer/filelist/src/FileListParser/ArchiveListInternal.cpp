/*
 * Reads an archive element's path and hands out priorities from the counter in the shared
 * InstallerState.
 */
#include "FileListParser/ArchiveListInternal.h"

#include "Corvanta/Installer/Foundation/NameTable.h"
#include "Corvanta/Installer/State/InstallerState.h"

namespace Corvanta::Installer {

InstallerStatus ParseArchivePath(const char* const* attributes, ArchivePathAttribute* attribute) {
  static const AttributeParser<ArchivePathAttribute> parser{{"path", &ArchivePathAttribute::SetPath}};
  return parser.Parse(*attribute, attributes);
}

uint32_t TakeArchivePriority(int32_t offset) {
  InstallerState& state = GetInstallerState();
  // The old stamp is used, then it grows: at 2000, offset 999 gives 1001.
  return uint32_t(state.nextArchivePriority++ - offset);
}

}  // namespace Corvanta::Installer
