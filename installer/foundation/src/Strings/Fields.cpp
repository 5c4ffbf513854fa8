// Splitting a text at a separator character.
#include <cstring>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

// Empty fields count: in "a,,b" field 1 is empty and field 2 is "b". An index past the last field
// also gives an empty string.
std::string StringGetField(const char* text, char separator, int index) {
  if (!text || index < 0) return "";
  const char* at = text;
  for (int passed = 0; passed < index; ++passed) {
    const char* next = String::FindChar(at, separator, std::strlen(at));
    if (!next) return "";
    at = next + 1;
  }
  const char* end = String::FindChar(at, separator, std::strlen(at));
  return end ? std::string(at, size_t(end - at)) : std::string(at);
}

int StringSplit(std::string text, char separator, std::vector<std::string>& out) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    // Empty fields are skipped, so "a,,b" gives two entries and positions can differ from
    // StringGetField's indexes.
    if (end > start) out.emplace_back(text, start, end - start);
    start = end + 1;
  }
  // The vector is not cleared first, so the count includes entries it already held.
  return int(out.size());
}

}  // namespace Corvanta::Installer
