// The nearest existing folder of a path that may not exist yet: what a free-space query or a
// volume check can be asked about.
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

std::string GetNearestExistingFolder(const char* path) {
  std::string text = path ? path : "";
  const size_t root = File::GetRootLength(text.c_str());
  size_t n = text.size();
  for (;;) {
    if (n <= root) return text.substr(0, root);
    std::string candidate = text.substr(0, n);
    if (File::IsDirectory(candidate.c_str())) return candidate;
    // Skip a separator in the candidate's last place.
    const char* separator = String::FindLastSeparator(text.c_str(), n - 1);
    if (!separator) return text.substr(0, root);
    n = size_t(separator - text.c_str()) + 1;
  }
}

}  // namespace Corvanta::Installer
