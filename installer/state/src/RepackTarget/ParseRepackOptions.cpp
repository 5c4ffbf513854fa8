#include <cstring>

#include "Corvanta/Installer/State/RepackTarget.h"

namespace Corvanta::Installer {
namespace {

// The field at *cursor up to the next '/' or the end; the cursor moves past the '/'. Null at the end.
bool NextField(const char*& cursor, std::string& field) {
  if (!cursor) return false;
  const char* slash = std::strchr(cursor, '/');
  if (slash) {
    field.assign(cursor, slash);
    cursor = slash + 1;
  } else {
    field.assign(cursor);
    cursor = nullptr;
  }
  return true;
}

}  // namespace

std::vector<RepackOption> ParseRepackOptions(const char* options) {
  std::vector<RepackOption> pairs;
  const char* cursor = options;
  RepackOption pair;
  while (NextField(cursor, pair.key) && !pair.key.empty()) {
    if (!NextField(cursor, pair.value) || pair.value.empty()) break;
    pairs.push_back(pair);
  }
  return pairs;
}

}  // namespace Corvanta::Installer
