/*
 * Cuts each argument entry at its newlines and appends the pieces to the caller's list, keeping
 * what is already there.
 */
#include <string_view>

#include "Corvanta/Process.h"

namespace Corvanta::Process {

void SplitArguments(const LaunchOptions* options, std::vector<std::string>* out) {
  if (!options || !out) return;
  for (const Text::String& entry : options->arguments) {
    std::string_view text = entry.view();
    size_t begin = 0;
    while (begin < text.size()) {
      size_t end = text.find('\n', begin);
      if (end == std::string_view::npos) end = text.size();
      // Empty pieces are dropped: "a\n\nb" gives "a" and "b".
      if (end > begin) out->emplace_back(text.substr(begin, end - begin));
      begin = end + 1;
    }
  }
}

}  // namespace Corvanta::Process
