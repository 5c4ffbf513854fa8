// The page library's services, put behind the runtime's and the parser's hooks at start-up: the
// page parser, text and path fitting, the page preparation and the program launcher. Main thread.
#pragma once

namespace Corvanta::Frontend {

// Installs every hook of PageHooks.h and PageParser.h with this library's own functions.
void InstallPageServices();

}  // namespace Corvanta::Frontend
