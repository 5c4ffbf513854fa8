// Helpers of the operation tests: making an operation through its factory from a list of
// attribute pairs, and putting the installer state and the symbol tables back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Corvanta/Installer/FileOperation.h"
#include "Corvanta/Installer/InstallerState.h"
#include "Corvanta/Installer/Symbols.h"

namespace Corvanta::Installer::OperationTests {

struct Made {
  InstallerStatus result;
  std::unique_ptr<FileOperation> operation;
};

// The factory's result and its operation (null when it made none).
inline Made MakeOperation(FileOperationFactory create, std::vector<const char*> attributes) {
  attributes.push_back(nullptr);
  FileOperation* place = nullptr;
  Made made;
  made.result = create(&place, attributes.data());
  made.operation.reset(place);
  return made;
}

// The operation, cast to its class, after a factory call that must succeed.
template <class T>
std::unique_ptr<T> MakeOk(std::vector<const char*> attributes) {
  Made made = MakeOperation(T::Create, std::move(attributes));
  EXPECT_EQ(made.result.level, InstallerStatus::kSuccess) << made.result.message;
  return std::unique_ptr<T>(static_cast<T*>(made.operation.release()));
}

class OperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clean();
    InstallerLocalization.Set("ContactTechSupport", "Call support.");
  }
  void TearDown() override { Clean(); }
  static void Clean() {
    GetInstallerState().Reset();
    GetInstallerState().targetPath.clear();
    Symbols.ResetToDefaults();
    PageLocalization.ResetToDefaults();
    InstallerLocalization.ResetToDefaults();
    InstallerProductData.ResetToDefaults();
  }
};

}  // namespace Corvanta::Installer::OperationTests
