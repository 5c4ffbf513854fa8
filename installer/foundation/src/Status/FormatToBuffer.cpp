/*
 * Formats into a caller's buffer, which must have room for kFormatToBufferSize bytes.
 */
#include "Corvanta/Installer/Foundation/Status.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

int VFormatToBuffer(char* destination, const char* format, va_list args) {
  return String::VPrintf(destination, kFormatToBufferSize, format, args);
}

}  // namespace Corvanta::Installer
