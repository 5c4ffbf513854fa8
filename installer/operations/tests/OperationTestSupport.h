// Helpers of the operation tests: making an operation through its factory from a list of
// attribute pairs, and putting the installer state and the symbol tables back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/FileOperation.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/RegistryTesting.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/TempDir.h"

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

// Points the registry emulation at a private home and shared folder for its lifetime.
class PrivateRegistry {
 public:
  PrivateRegistry() {
    ::setenv("CORVANTA_HOME", temp.Join("home").c_str(), 1);
    ::setenv("CORVANTA_SHARED_DIR", temp.Join("shared").c_str(), 1);
    Registry::Testing::ForgetFolders();
    Registry::Testing::DiscardTables();
  }
  ~PrivateRegistry() {
    Registry::Testing::DiscardTables();
    Registry::Testing::ForgetFolders();
    ::unsetenv("CORVANTA_HOME");
    ::unsetenv("CORVANTA_SHARED_DIR");
  }
  PrivateRegistry(const PrivateRegistry&) = delete;
  PrivateRegistry& operator=(const PrivateRegistry&) = delete;

  // What the preference files hold: the table forgets everything first, so the answer comes
  // from the disk alone, as a later run would read it.
  static std::string StoredString(const char* key, const char* name, int root) {
    Registry::Testing::DiscardTables();
    char buffer[4096] = "";
    return SRegReadString(key, name, root, buffer, sizeof buffer) ? buffer : "<missing>";
  }
  static constexpr int kMissingNumber = -12345;
  static int StoredNumber(const char* key, const char* name, int root) {
    Registry::Testing::DiscardTables();
    int number = kMissingNumber;
    return SRegReadNumber(key, name, root, &number) ? number : kMissingNumber;
  }

  Corvanta::Test::TempDir temp;
};

}  // namespace Corvanta::Installer::OperationTests
