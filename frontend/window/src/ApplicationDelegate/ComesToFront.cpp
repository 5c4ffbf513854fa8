/*
 * Decides whether the window may come to the front: a non-zero number in either of two options
 * keeps it back.
 */
#include <cstdlib>

#include "Corvanta/Frontend/Window/ApplicationDelegate.h"
#include "Corvanta/Installer/Foundation/Options.h"

namespace Corvanta::Frontend::Window {

bool ComesToFront() {
  // Text without a leading number parses as 0, so an empty option counts as off.
  for (int32_t option : {Installer::kOptionHiddenProcessing, Installer::kOptionHiddenAgentCommPort})
    if (std::strtol(Installer::InstallerGetOption(option).c_str(), nullptr, 10) != 0) return false;
  return true;
}

}  // namespace Corvanta::Frontend::Window
