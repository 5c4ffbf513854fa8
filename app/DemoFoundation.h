// The installer foundation's part of the demo run: the installer's options, its product data and
// texts from a UI data archive, the target check, the install log, the install folder in the
// registry emulation, the shortcut to the game, its version, and the sweep of the temporary data;
// between them, the install script's checks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Installer/DataFiles.h"
#include "Corvanta/Installer/Services.h"

namespace Demo {

// Reads the installer options (arguments after the program's own, argv[0] excluded). False when
// one is rejected: the demo must not start then.
[[nodiscard]] bool ParseInstallerOptions(const std::vector<std::string>& arguments);

class InstallerRun {
 public:
  // target: the install folder ('/' form). Everything the foundation keeps in the user's
  // folders (the preference files) goes below it.
  explicit InstallerRun(std::string target);
  // Sweeps the temporary data folder and takes the services back.
  ~InstallerRun();
  InstallerRun(const InstallerRun&) = delete;
  InstallerRun& operator=(const InstallerRun&) = delete;

  // Packs the folder into the target's UI data archive, loads the product data from it, extracts
  // and loads the texts, loads and checks the install script, checks the target for `required`
  // bytes and reads the earlier install folder. 0 on success.
  int Start(const std::string& uiData, uint64_t required);
  // Reads the bundle's version, makes the shortcut to it, records the install folder and writes
  // the install log. 0 on success.
  int Finish(const std::string& bundle);
  // A line of the install log for a step done outside the foundation, which printed it already.
  void Note(const std::string& line);

 private:
  class State : public Corvanta::Installer::InstallerStateService {
   public:
    std::string folder;  // internal form, trailing '\'
    std::string GetInstallFolder() override { return folder; }
  };

  int Fail(const Corvanta::Installer::InstallerStatus& status, const char* step);
  // Loads the install script from the UI data archive into the engine's operation list and runs
  // its checks (validating, then disk space and durations). 0 on success.
  int CheckFileList(const std::string& archivePath);
  void Step(const char* verb, const std::string& text);
  void Sweep();

  std::string target_;
  State state_;
  Corvanta::Installer::InstallCDDataFiles locator_;
  bool tempMade_ = false;
};

}  // namespace Demo
