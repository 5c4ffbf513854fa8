// Shared by the string functions.
#pragma once

namespace Corvanta::Installer {

// Escapes and hexadecimal text use lower-case digits (the core's HexDigit gives upper case).
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";

}  // namespace Corvanta::Installer
