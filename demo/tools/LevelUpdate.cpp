/*
 * Copies the text line by line, adding a fixed suffix at a regular line interval.
 */
#include "LevelUpdate.h"

namespace DemoTools {

std::string HardenLevels(const std::string& text, size_t every) {
  if (every == 0) return text;
  std::string out;
  out.reserve(text.size() + text.size() / every / 4);
  size_t line = 0, at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    size_t stop = end == std::string::npos ? text.size() : end;
    out.append(text, at, stop - at);
    if (++line % every == 0) out += " difficulty=hard";
    if (end == std::string::npos) break;
    out += '\n';
    // A final newline ends the loop here, so no empty extra line is counted.
    at = end + 1;
  }
  return out;
}

}  // namespace DemoTools
