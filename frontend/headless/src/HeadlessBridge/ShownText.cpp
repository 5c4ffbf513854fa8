/*
 * Gives the text to be shown by passing it through the installer's POSIX path conversion.
 */
#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Installer/Foundation/Strings.h"

namespace Corvanta::Frontend {

std::string ShownText(const std::string& text) { return Installer::PathToPosix(text); }

}  // namespace Corvanta::Frontend
