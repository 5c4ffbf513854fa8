// Small path helpers: extension replacement, components and registry value specs.
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/String.h"

namespace Corvanta::Installer {

void ReplaceExtension(std::string* path, const char* from, const char* to) {
  const char* extension = String::GetExtension(path->c_str());
  if (!String::EqualNoCase(extension, from)) return;
  // The extension points into the path's own buffer, so its offset is taken before the resize and
  // the pointer is not used afterwards.
  path->resize(size_t(extension - path->c_str()));
  *path += to ? to : "";
}

int SplitPathComponents(const std::string& path, std::vector<std::string>* out) {
  size_t at = 0;
  while (at < path.size()) {
    size_t end = path.find_first_of("/\\", at);
    if (end == std::string::npos) end = path.size();
    // Empty parts are skipped: "\a//b\" gives "a" and "b".
    if (end > at) out->push_back(path.substr(at, end - at));
    at = end + 1;
  }
  // Counts what out already held too, as parts are appended.
  return int(out->size());
}

std::pair<std::string, std::string> SplitRegistryValueSpec(const char* spec) {
  std::string text = spec ? spec : "";
  size_t last = text.find_last_of("/\\");
  // "A\B\C" splits into "A\B" and "C"; without a separator between two parts the whole text is the
  // key.
  if (last == std::string::npos || last == 0 || last + 1 == text.size()) return {text, ""};
  return {text.substr(0, last), text.substr(last + 1)};
}

void StartInstallPlatformHook() {}

}  // namespace Corvanta::Installer
