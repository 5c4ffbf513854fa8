// Start-up of the operations: the file list registers through the conflict manager, and the
// engine's reset empties the conflict manager's record.
#include "Corvanta/Installer/Operations/OperationServices.h"

#include <gtest/gtest.h>

#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/FileList/OperationRegistry.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/Scopes.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallProgress.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

// Installs the operation services before each test and checks them from the outside, through the
// conflict registration, the engine's reset and the operation factories. The conflict manager is
// one shared instance, so its record is emptied both before and after a test; otherwise files
// recorded by one test would show up in the next. Tear-down also sets the three hooks back to
// null.
class OperationServicesTest : public Test::TempDirTest {
 protected:
  void SetUp() override {
    ConflictManager::Get().Reset();
    InstallOperationServices();
  }
  void TearDown() override {
    SetEngineHooks(nullptr);
    SetConflictRegistration(nullptr);
    SetOneTimeConditionSetter(nullptr);
    ConflictManager::Get().Reset();
  }
};

TEST_F(OperationServicesTest, TheFileListsRegistrationReachesTheConflictManagerAndTheResetEmptiesIt) {
  const std::string path = PathToWindows(temp.Join("install.log"));
  EXPECT_EQ(GetConflictRegistration().AddFileOrWarn(1, path, false).level, InstallerStatus::kSuccess);
  ConflictManager& manager = ConflictManager::Get();
  // The file was registered in pass 1, so the path is still free before that pass and holds a file
  // after it.
  EXPECT_EQ(manager.GetObjectTypeBeforePass(1, path.c_str()), ConflictManager::ObjectType::None);
  EXPECT_EQ(manager.GetObjectTypeAfterPass(1, path.c_str()), ConflictManager::ObjectType::File);
  // Proves that the record was filled, so that finding it empty after the reset means something.
  ASSERT_EQ(manager.GetLastPass(), 1u);

  GetInstallerEngine().Reset();
  EXPECT_TRUE(manager.GetObjects().empty());
}

// With the pass in, <install> parses.
TEST_F(OperationServicesTest, TheParserMakesThisLibrarysClasses) {
  // Comparing function addresses shows which class would be made without parsing a document.
  EXPECT_EQ(GetOperationFactory(OperationClass::OpenPass), &OpenPass::Create);
  EXPECT_EQ(GetOperationFactory(OperationClass::RequestCD), &RequestCD::Create);
}

}  // namespace
}  // namespace Corvanta::Installer
