// File lists read by the real parser and run through the phases, with the real scope operations
// and their closers, and fakes for everything else. A <log/> stands for an operation inside the
// scopes: in each phase it records the pass number and the scope paths it sees.
#pragma once
#include <stdlib.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/Scopes.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/TempDir.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {

class ScopesTest : public FileListTests::PhaseTest {
 protected:
  using C = OperationClass;

  void SetUp() override {
    PhaseTest::SetUp();
    ::setenv("CORVANTA_HOME", temp.Join("home").c_str(), 1);
    InstallerLocalization.Set("ContactTechSupport", "Call support.");
    InstallerLocalization.Set("InstallCanceled", "Install cancelled.");
    RegisterScopeOperations();
    RegisterOperationFactory(C::CloseSourcePath, &CloseSourcePath::Create);
    RegisterOperationFactory(C::CloseTargetPath, &CloseTargetPath::Create);
    RegisterOperationFactory(C::CloseBasePath, &CloseBasePath::Create);
    RegisterOperationFactory(C::CloseCD, &CloseCD::Create);
    fakes.For(C::Log).setUp = [this](FileListTests::FakeOperation& probe) {
      for (const char* step : {"Validate", "Calculate", "ConflictCheck", "Preflight", "Execute", "Postflight"})
        probe.During(step, [this, step] { seen.push_back(Seen(step)); });
    };
    GetInstallerState().installFolder = "\\game\\";
    GetInstallerState().uninstallRegistryKey = "\\game\\Uninstall\\";
  }
  void TearDown() override {
    GetInstallerState().installFolder.clear();
    GetInstallerState().uninstallRegistryKey.clear();
    GetInstallerState().targetPath.clear();
    ::unsetenv("CORVANTA_HOME");
    InstallerLocalization.ResetToDefaults();
    PhaseTest::TearDown();
  }

  InstallerStatus Load(const std::string& document) {
    return FileListParser::LoadFromMemory(document.data(), document.size(), list);
  }
  // Every phase in order, each ending with the closing of all scopes as the engine's run does;
  // false when one stopped.
  bool RunPhases() {
    using Phase = bool (FileOperationList::*)(std::vector<InstallerStatus>&);
    for (Phase phase : {&FileOperationList::Validate, &FileOperationList::CalculateDiskSpaceAndInstallDurations,
                        &FileOperationList::CheckForConflicts, &FileOperationList::Preflight,
                        &FileOperationList::Execute, &FileOperationList::Postflight})
      if (!(list.*phase)(collected)) return false;
    return true;
  }
  // "Step pass target|source|base", the paths in '/' form.
  static std::string Seen(const char* step) {
    const InstallerState& state = GetInstallerState();
    return std::string(step) + " " + std::to_string(state.passNumber) + " " + PathToPosix(state.targetPath) + "|" +
           PathToPosix(state.sourcePath) + "|" + PathToPosix(state.basePath);
  }
  // What the probes saw in one phase.
  std::vector<std::string> SeenIn(const std::string& step) const {
    std::vector<std::string> lines;
    for (const std::string& line : seen)
      if (line.compare(0, step.size() + 1, step + " ") == 0) lines.push_back(line.substr(step.size() + 1));
    return lines;
  }
  // The user's folders under the test's home, in '/' form with the trailing separator.
  std::string Desktop() const { return temp.Join("home/Desktop/"); }
  std::string ApplicationSupport() const { return temp.Join("home/.local/share/"); }

  Corvanta::Test::TempDir temp;
  FileListTests::FakeFactories fakes{journal};
  std::vector<std::string> seen;
};

}  // namespace Corvanta::Installer
