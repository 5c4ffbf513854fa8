// The printable name of an archive for log and error texts.
#include "Corvanta/Installer/Foundation/Paths.h"

namespace Corvanta::Installer {
namespace {
constexpr size_t kNameCapacity = 1024;
}

std::string ArchiveHandleToString(ArchiveHandle handle) {
  if (handle == 0) return "<any>";
  char name[kNameCapacity];
  if (!SFileQueryArchiveName(handle, name, sizeof name)) return "<unknown>";
  return name;
}

}  // namespace Corvanta::Installer
