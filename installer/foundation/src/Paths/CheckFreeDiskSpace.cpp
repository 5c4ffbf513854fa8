// Whether the volume of a target path has the room an install needs.
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

InstallerStatus CheckFreeDiskSpace(const char* path, const char* name, const char* format, uint64_t required) {
  const std::string folder = GetNearestExistingFolder(PathToPosix(path ? path : "").c_str());
  // A volume that cannot be asked counts as full.
  const uint64_t free = File::GetFreeSpace(folder.c_str());
  if (free >= required) return InstallerStatus();
  InstallerStatus::Action action{InstallerStatus::kActionLackOfSpace, {}};
  char missing[kFormatToBufferSize];
  FormatToBuffer(missing, "%llu", static_cast<unsigned long long>(required - free));
  action.text = Text::String(missing);
  const std::string message = FormatLocalizedString(format ? format : "", name ? name : "",
                                                    FormatByteSize(free, false).c_str(),
                                                    FormatByteSize(required, false).c_str());
  return InstallerStatus::MakeErrorWithAction(message, action);
}

}  // namespace Corvanta::Installer
