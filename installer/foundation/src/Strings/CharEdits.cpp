// Replacing, removing and trimming single characters.
#include <algorithm>
#include <string>

#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {

std::string StringReplaceChar(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}

std::string StringRemoveChar(std::string text, char c) {
  // std::remove only moves the kept characters forward; erase then cuts off the leftover tail.
  text.erase(std::remove(text.begin(), text.end(), c), text.end());
  return text;
}

// Empty text gets the character too, so "" with '/' becomes "/".
std::string StringEnsureTrailingChar(std::string text, char c) {
  if (text.empty() || text.back() != c) text.push_back(c);
  return text;
}

std::string StringTrimTrailingChar(std::string text, char c) {
  size_t end = text.find_last_not_of(c);
  // "a//" trimmed of '/' has its last other character at 0 and keeps one; text of nothing but '/'
  // becomes empty.
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace Corvanta::Installer
