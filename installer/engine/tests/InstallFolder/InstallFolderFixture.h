// The fixture of the install folder and licence tests: a recording bridge, a private folder, and
// the engine, installer state, conditions and tables put back after each test.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/DataFilesTesting.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/ScopedEnvironment.h"
#include "Corvanta/Test/TempDir.h"

namespace InstallFolderTests {

using namespace Corvanta::Installer;
using Corvanta::Test::RecordingBridge;

// The foundation reads the install folder through this service; the engine's own is start-up's.
class StateFolders final : public InstallerStateService {
 public:
  std::string GetInstallFolder() override { return GetInstallerState().installFolder; }
};

inline const char* const kConditionNames[] = {"FindInstall",      "Find-Install",      "OptionsChanged",
                                              "G2Installed",      "Installed",         "G2MusicInstalled",
                                              "G2MoviesInstalled", "G2CharInstalled"};

class InstallFolderTest : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    SetBridge(&bridge);
    SetInstallerStateService(&folders);
    tmpdir_.emplace("TMPDIR", temp.MakeFolder("tmp").c_str());
    Clean();
  }
  void TearDown() override {
    Clean();
    tmpdir_.reset();
    SetInstallerStateService(nullptr);
    SetBridge(nullptr);
  }

  static void Clean() {
    InstallerProductData.Clear();
    Symbols.Clear();
    InstallerLocalization.Clear();
    for (const char* name : kConditionNames) TheConditions.SetCondition(name, false);
    InstallerState& state = GetInstallerState();
    state.installFolder.clear();
    state.uninstallRegistryKey.clear();
    InstallerEngine& engine = GetInstallerEngine();
    (void)ConsumeCancelledFolderChoice();
    engine.ClearStopRequest();
    engine.SetBusy(false);
    engine.SetEULAAgreed(false);
    engine.SetUnpackState(0);
    Testing::ForgetTempDataFolder();  // a licence sheet's unpack made it
  }

  // The messages of the error sheets shown so far, one list per sheet (heading first).
  std::vector<std::vector<std::string>> Sheets() const {
    std::vector<std::vector<std::string>> sheets;
    for (const RecordingBridge::Call& call : bridge.Calls("ShowErrorSheet")) {
      std::vector<std::string> texts{call.texts[0]};
      texts.insert(texts.end(), call.texts.begin() + 3, call.texts.end());
      sheets.push_back(texts);
    }
    return sheets;
  }
  size_t CountOf(const char* name) const { return bridge.Calls(name).size(); }

  RecordingBridge bridge;
  StateFolders folders;

 private:
  // The installer's temporary data folder goes inside the test's folder.
  std::optional<Corvanta::Test::ScopedEnvironment> tmpdir_;
};

}  // namespace InstallFolderTests
