// Test hook of the page parser (defined by the page library).
#pragma once

namespace Corvanta::Frontend::Testing {

// What install_on_page_load starts; null puts the engine's StartInstall back.
using InstallStarter = void (*)(const char* options);
void SetInstallStarter(InstallStarter starter);

}  // namespace Corvanta::Frontend::Testing
