// The scope check of relative paths from outside (file lists, product data): a lexical walk over
// the relative path, since the path does not exist yet when the conflict check asks (the conflict
// manager makes it later).
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"

namespace Corvanta::Installer {
namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

InstallerStatus JoinScopedPath(const std::string& scopePath, const std::string& path, const char* operation,
                               std::string* fullPath, ScopeRoot root) {
  if (!scopePath.empty()) {
    // A scope path without its final separator is joined as written: the first fragment of the
    // path then extends the scope folder's own name and is no component of its own.
    size_t at = 0;
    bool extendsScopeName = false;
    if (!IsSeparator(scopePath.back())) {
      while (at < path.size() && !IsSeparator(path[at])) ++at;
      extendsScopeName = at > 0;
    }
    int depth = 0;  // components below the scope folder
    while (at < path.size()) {
      size_t end = at;
      while (end < path.size() && !IsSeparator(path[end])) ++end;
      const std::string part = path.substr(at, end - at);
      if (part == "..") {
        if (--depth < 0)
          return InstallerStatus::MakeError(FormatLocalizedString(
              "Path \"%s\" leads outside the folder \"%s\". {ContactTechSupport} (%s)",
              PathToPosix(path).c_str(), PathToPosix(scopePath).c_str(), operation));
      } else if (!part.empty() && part != ".") {
        ++depth;
      }
      at = end + 1;
    }
    if (root == ScopeRoot::kRefused && depth == 0 && !extendsScopeName)
      return InstallerStatus::MakeError(FormatLocalizedString(
          "Path \"%s\" names the folder \"%s\" itself. {ContactTechSupport} (%s)", PathToPosix(path).c_str(),
          PathToPosix(scopePath).c_str(), operation));
  }
  *fullPath = scopePath + path;
  return InstallerStatus::OK;
}

}  // namespace Corvanta::Installer
