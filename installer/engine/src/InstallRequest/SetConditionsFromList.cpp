/*
 * Turns a comma-separated list of names into one-time conditions, set in list order.
 */
#include <string>

#include "Corvanta/Installer/Engine/InstallRequest.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Installer {

void SetConditionsFromList(std::string_view list) {
  // A string_view need not end in a null, which c_str() below guarantees.
  const std::string text(list);
  for (int index = 0;; ++index) {
    const std::string name = StringGetField(text.c_str(), ',', index);
    // With "A,,B" index 1 is empty, so B is not set.
    if (name.empty()) return;  // the list ends at its first empty field
    TheConditions.SetOneTimeCondition(name.c_str(), true);
  }
}

}  // namespace Corvanta::Installer
