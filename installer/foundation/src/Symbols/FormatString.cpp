#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

std::string VFormatString(const char* format, va_list args) {
  char buffer[kFormatStringSize];
  buffer[0] = '\0';
  String::VPrintf(buffer, sizeof buffer, format, args);
  buffer[sizeof buffer - 1] = '\0';  // also after an encoding error, which may leave it open
  return buffer;
}

std::string FormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = VFormatString(format, args);
  va_end(args);
  return result;
}

std::string VFormatLocalizedString(const char* format, va_list args) {
  std::string expanded;
  // A translation that does not fit the arguments must never reach printf.
  if (!InstallerLocalization.ExpandFormat(format, &expanded)) return format ? format : "";
  return VFormatString(expanded.c_str(), args);
}

std::string FormatLocalizedString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string result = VFormatLocalizedString(format, args);
  va_end(args);
  return result;
}

}  // namespace Corvanta::Installer
