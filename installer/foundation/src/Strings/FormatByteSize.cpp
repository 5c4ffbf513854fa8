// Byte sizes for display, in decimal megabytes or gigabytes through the localisation table.
#include <cstdint>
#include <string>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {

std::string FormatByteSize(uint64_t size, bool dashForZero) {
  if (size == 0 && dashForZero) return "--";
  const double bytes = double(size);
  if (size > 999999999) return FormatLocalizedString("{%.1fGB}", bytes * 1e-9);
  return FormatLocalizedString("{%.1fMB}", bytes * 1e-6);
}

}  // namespace Corvanta::Installer
