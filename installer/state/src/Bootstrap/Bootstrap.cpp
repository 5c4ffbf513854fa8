/*
 * Keeps the start-up values in one static record that the setters and the reset write and the
 * getters read, as copies or as pointers and references into the record. The opened path goes to
 * the option table instead.
 */
#include "Corvanta/Installer/State/Bootstrap.h"

#include "Corvanta/Installer/Foundation/Options.h"

namespace Corvanta::Installer {
namespace {
// Written by start-up before other threads run, then only read.
struct Values {
  std::string launchDirectory;
  std::string bootstrapPath;
  std::string bundlePath;
  std::string autostartPath;
  bool autostartInstall = false;
};
// Built on the first call, so static initializers elsewhere can use it whatever their order.
Values& Stored() {
  static Values values;
  return values;
}
}  // namespace

std::string BootstrapValues::GetLaunchDirectory() { return Stored().launchDirectory; }
std::string BootstrapValues::GetBootstrapPath() { return Stored().bootstrapPath; }

BootstrapValues& GetBootstrapValues() {
  static BootstrapValues values;
  return values;
}

// The pointer leads into the stored string: setting the launch directory again or calling
// ResetBootstrapValues can leave it dangling, unlike the copy GetLaunchDirectory returns.
const char* GetLaunchDirectoryText() { return Stored().launchDirectory.c_str(); }
const char* GetBootstrapPathText() { return Stored().bootstrapPath.c_str(); }
const char* GetBundlePath() { return Stored().bundlePath.c_str(); }
const std::string& GetAutostartPath() { return Stored().autostartPath; }
bool IsAutostartInstall() { return Stored().autostartInstall; }

// Null becomes an empty string, because a std::string cannot be assigned from a null pointer.
void SetLaunchDirectory(const char* folder) { Stored().launchDirectory = folder ? folder : ""; }
void SetBootstrapPath(const char* folder) { Stored().bootstrapPath = folder ? folder : ""; }
void SetBundlePath(const char* path) { Stored().bundlePath = path ? path : ""; }
void SetAutostartPath(const char* folder) { Stored().autostartPath = folder ? folder : ""; }
void SetAutostartInstall(bool automatic) { Stored().autostartInstall = automatic; }
void ResetBootstrapValues() { Stored() = Values{}; }

void InstallerSetOpenedPath(const char* path) {
  // kOptionPath is inside the option table, so the store cannot be refused.
  (void)InstallerSetOption(path, kOptionPath);
}

}  // namespace Corvanta::Installer
