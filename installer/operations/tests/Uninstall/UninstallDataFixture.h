// A target folder, a fresh record and known product and localisation texts for the tests of the
// uninstall data operations, with the engine's order of an install.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer::Test {

class UninstallDataTest : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    manager.Reset();
    state.Reset();
    state.installFolder = PathToWindows(temp.Path());  // the commit keeps its journal there
    state.passNumber = 1;
    state.targetPath = PathToWindows(temp.Path()) + "\\";
    InstallerLocalization.ResetToDefaults();
    InstallerProductData.ResetToDefaults();
    InstallerProductData.Set("ProductName", "Game & Co");
  }
  void TearDown() override {
    manager.Reset();
    state.Reset();
    state.installFolder.clear();
    state.targetPath.clear();
    state.passNumber = 0;
    InstallerLocalization.ResetToDefaults();
    InstallerProductData.ResetToDefaults();
  }

  // The path below the test folder in '/' form, as the uninstall data writes it.
  std::string Posix(const std::string& relative) const { return temp.Join(relative); }
  std::string Key(const std::string& relative) const { return PathToWindows(temp.Join(relative)); }

  // Makes the operation through its factory with the one attribute path=value.
  static std::unique_ptr<FileOperation> Make(FileOperationFactory factory, const char* path) {
    const char* attributes[] = {"path", path, nullptr};
    FileOperation* operation = nullptr;
    EXPECT_EQ(factory(&operation, attributes).level, InstallerStatus::kSuccess);
    return std::unique_ptr<FileOperation>(operation);
  }

  struct Outcome {
    std::vector<InstallerStatus> checks;    // ConflictCheck of each operation
    std::vector<InstallerStatus> executes;  // Execute of each operation
    bool committed = false;
  };
  // The engine's order: every operation's ConflictCheck (after the registrations the test made),
  // the pre-creation, every Execute, the commit and its end.
  Outcome Install(const std::vector<FileOperation*>& operations) {
    Outcome outcome;
    for (FileOperation* operation : operations) outcome.checks.push_back(operation->ConflictCheck());
    std::vector<InstallerStatus> collected;
    if (!manager.CreateAllObjects(collected)) return outcome;
    for (FileOperation* operation : operations) outcome.executes.push_back(operation->Execute());
    outcome.committed = manager.ResolveConflicts(collected);
    manager.EndCommit(collected);
    return outcome;
  }

  ConflictManager& manager = ConflictManager::Get();
  InstallerState& state = GetInstallerState();
};

}  // namespace Corvanta::Installer::Test
