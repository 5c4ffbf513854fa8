// A fresh conflict record, installer state and folder for each test of an operation of the file
// list, with the target scope set to the test folder and the first pass open.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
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

class ScopeTest : public Corvanta::Test::TempDirTest {
 protected:
  using Type = ConflictManager::ObjectType;

  void SetUp() override {
    ResetAll();
    state.passNumber = 1;
    state.targetPath = Folder("");
  }
  void TearDown() override { ResetAll(); }
  static void ResetAll() {
    ConflictManager::Get().Reset();
    GetInstallerState().Reset();
    InstallerLocalization.ResetToDefaults();
  }

  // The installer's form of a folder below the test folder, ending with '\' ("" is the test folder).
  std::string Folder(const std::string& relative) const {
    return PathToWindows(relative.empty() ? temp.Path() : temp.Join(relative)) + "\\";
  }
  // What the record says lies at the path below the test folder after the pass.
  Type After(const std::string& relative, uint32_t pass = 1) {
    return manager.GetObjectTypeAfterPass(pass, temp.Join(relative).c_str());
  }

  // An operation made by T::Create from name/value pairs; *result (when given) is Create's answer.
  template <class T>
  static std::unique_ptr<FileOperation> Make(std::initializer_list<const char*> pairs, InstallerStatus* result = nullptr) {
    std::vector<const char*> attributes(pairs);
    attributes.push_back(nullptr);
    FileOperation* operation = nullptr;
    InstallerStatus status = T::Create(&operation, attributes.data());
    if (result) *result = status;
    else EXPECT_EQ(status.level, InstallerStatus::kSuccess) << status.message;
    EXPECT_NE(operation, nullptr);
    return std::unique_ptr<FileOperation>(operation);
  }

  static bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

  InstallerState& state = GetInstallerState();
  ConflictManager& manager = ConflictManager::Get();
};

}  // namespace Corvanta::Installer::Test
