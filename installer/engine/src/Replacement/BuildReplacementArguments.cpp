/*
 * Turns this process's own arguments into the text for the replacement, one argument per line, and
 * adds the bundle path when no argument gives one.
 */
#include <string>
#include <vector>

#include "Corvanta/Installer/Engine/Replacement.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/String.h"
#include "Corvanta/System.h"

namespace Corvanta::Installer {

std::string BuildReplacementArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> list;
  bool hasPath = false;
  // Index 0 is the program itself. {"Installer", "--path=\"/A\"", "-x"} becomes "--path=/A", a
  // line break and "-x".
  for (size_t i = 1; i < arguments.size(); ++i) {
    std::string argument;
    for (char c : arguments[i])
      if (c != '"') argument += c;
    // Compared after the quotes are gone and without regard to case, so "--PATH=/A" counts too.
    if (String::CompareNoCaseN(argument.c_str(), "--path=", 7) == 0) hasPath = true;
    list.push_back(argument);
  }
  const std::string bundle = GetBundlePath();
  if (!hasPath && !bundle.empty()) list.push_back("--path=" + bundle);
  std::string text;
  for (const std::string& argument : list) {
    if (!text.empty()) text += '\n';
    text += argument;
  }
  return text;
}

std::string BuildReplacementArguments() {
  System::ArgumentList list;
  System::GetArguments(&list);
  return BuildReplacementArguments(std::vector<std::string>(list.pointers.begin(), list.pointers.end()));
}

}  // namespace Corvanta::Installer
