// Archive member names and requested names are outside input: none may lead outside the folder
// it is extracted into.
#include <string>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Extraction/ExtractionInternal.h"

namespace Corvanta::Installer {

bool Internal::IsContainedName(const std::string& name, bool folder) {
  if (name.empty()) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive
  std::string rest = name;
  if (folder && (rest.back() == '\\' || rest.back() == '/')) rest.pop_back();
  size_t start = 0;
  for (;;) {
    size_t end = rest.find_first_of("\\/", start);
    std::string component = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (component.empty() || component == "." || component == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

InstallerStatus Internal::RefusedName(const std::string& name, const char* operation) {
  return InstallerStatus::MakeError(FormatLocalizedString(
      "The name \"%s\" leads outside the temporary data folder. {ContactTechSupport} (%s)",
      PathToPosix(name).c_str(), operation));
}

}  // namespace Corvanta::Installer
