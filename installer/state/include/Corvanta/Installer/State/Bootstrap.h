// Bootstrap values: the folders and the automatic-install choice that start-up finds once and the
// rest of the run reads: the launch folder, the bootstrap folder, the bundle path and the
// automatic-install folder and flag.
//
// The values start empty (the flag false) and are written by start-up on the main thread before
// other threads run; later they are only read, from any thread, without a lock. The launch and
// bootstrap folders are read through the foundation's GetLaunchDirectory and GetBootstrapPath
// once start-up has installed BootstrapValues as the start-up service; before that those names
// give the foundation's defaults.
#pragma once
#include <string>

#include "Corvanta/Installer/Foundation/Services.h"

namespace Corvanta::Installer {

// The name of a bootstrap folder begins with this prefix.
inline constexpr char kBootstrapFolderPrefix[] = "Corvanta Installer Bootstrap - ";

// The start-up service that answers the launch and bootstrap folders from the stored values.
class BootstrapValues final : public StartupService {
 public:
  std::string GetLaunchDirectory() override;
  std::string GetBootstrapPath() override;
};
// The one object that start-up installs with SetStartupService.
BootstrapValues& GetBootstrapValues();

// The stored texts; the pointers stay valid until the value is written again.
const char* GetLaunchDirectoryText();
const char* GetBootstrapPathText();
const char* GetBundlePath();
// The automatic-install folder: ends with '\', empty when no automatic install has a folder.
const std::string& GetAutostartPath();
bool IsAutostartInstall();

// Start-up's writers, in its own forms: the launch folder '/'-separated ending with '/', the
// bootstrap folder '\'-separated ending with '\', the bundle path '/'-separated.
void SetLaunchDirectory(const char* folder);
void SetBootstrapPath(const char* folder);
void SetBundlePath(const char* path);
void SetAutostartPath(const char* folder);
void SetAutostartInstall(bool automatic);
// Empties every value again (for tests and a second start-up in one process).
void ResetBootstrapValues();

// The open-file event of the application: stores a copy of the path (null: "") as option
// kOptionPath, which start-up takes as the bundle path when the event came first.
void InstallerSetOpenedPath(const char* path);

}  // namespace Corvanta::Installer
