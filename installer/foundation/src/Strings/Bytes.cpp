// Byte-wise conversions: upper case and hexadecimal text.
#include <string>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/String.h"
#include "Strings/StringsInternal.h"

namespace Corvanta::Installer {

std::string StringToUpper(std::string text) {
  for (char& c : text) c = String::FoldUpper(c);
  return text;
}

// Each byte gives two digits, high half first: 0xAF becomes "af".
std::string StringToHex(std::string bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char b : bytes) {
    // Where char is signed, 0xAF would be negative and its shifted value would index before the
    // digit table.
    unsigned char c = static_cast<unsigned char>(b);
    hex.push_back(kLowerHexDigits[c >> 4]);
    hex.push_back(kLowerHexDigits[c & 0xF]);
  }
  return hex;
}

}  // namespace Corvanta::Installer
