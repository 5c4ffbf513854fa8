// A fresh installer state, conflict record and engine around each target test, with the target
// path set to a private folder.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/UninstallInfo.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {

class TargetTest : public Test::TempDirTest {
 protected:
  void SetUp() override {
    Clean();
    GetInstallerState().targetPath = PathToWindows(temp.Path()) + "\\";
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    GetInstallerEngine().Reset();
    ConflictManager::Get().Reset();
    GetInstallerState().Reset();
    GetInstallerState().targetPath.clear();
    InstallerLocalization.ResetToDefaults();
  }
  static uint64_t Consumed() { return GetInstallerState().GetConsumedDiskSpace(); }

  RepackTarget::ConflictResolution resolution{2, ""};
  UninstallInfo uninstall;
};

}  // namespace Corvanta::Installer
