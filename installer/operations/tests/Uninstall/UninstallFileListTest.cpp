// A file list with a shortcut and the uninstall data, read by the real parser and run through the
// phases with the pre-creation and the commit in between, as an install runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/Closers.h"
#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/TempDir.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer {
namespace {

// The manager, the installer state, the product data and the factories belong to the whole
// process, not to this object, so SetUp fills them after the base class's own setup and TearDown
// empties them before the base class's own. Without that the next test would start from this one's
// record and folders.
class UninstallFileListTest : public FileListTests::PhaseTest {
 protected:
  void SetUp() override {
    PhaseTest::SetUp();
    ConflictManager::Get().Reset();
    temp.MakeFolder("game/Game.app");
    // The application folder already stands, but game/Uninstall is deliberately not made: the
    // install has to create it, which is what puts the uninstall_folder line into the data.
    state.installFolder = PathToWindows(temp.Join("game")) + "\\";
    state.uninstallRegistryKey = PathToWindows(temp.Join("game/Uninstall")) + "\\";
    InstallerProductData.Set("ProductName", "Game");
    RegisterScopeOperations();
    RegisterOperationFactory(OperationClass::CloseTargetPath, &CloseTargetPath::Create);
    RegisterUninstallOperations();
  }
  void TearDown() override {
    ConflictManager::Get().Reset();
    state.installFolder.clear();
    state.uninstallRegistryKey.clear();
    InstallerProductData.ResetToDefaults();
    PhaseTest::TearDown();
  }

  // The phases, with the pre-creation after the conflict check and the commit after "executing".
  void Install(const std::string& document) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the test's own
    // checks still run afterwards on whatever was written so far.
    ASSERT_EQ(FileListParser::LoadFromMemory(document.data(), document.size(), list).level, InstallerStatus::kSuccess);
    ConflictManager& manager = ConflictManager::Get();
    ASSERT_TRUE(list.Validate(collected));
    ASSERT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
    ASSERT_TRUE(list.CheckForConflicts(collected));
    ASSERT_TRUE(manager.CreateAllObjects(collected));
    ASSERT_TRUE(list.Preflight(collected));
    ASSERT_TRUE(list.Execute(collected));
    ASSERT_TRUE(manager.ResolveConflicts(collected));
    ASSERT_TRUE(list.Postflight(collected));
    manager.EndCommit(collected);
  }

  Corvanta::Test::TempDir temp;
  InstallerState& state = GetInstallerState();
};

TEST_F(UninstallFileListTest, TheShortcutIsWrittenAfterTheCommitAndListedInTheUninstallData) {
  Install(
      "<multipass_install><pass>"
      "<target location='user'><create_shortcut path='Game.app' origin='user' shortcut_name='Play'/></target>"
      "<target location='uninstall'><create_uninstall_data path='Uninstall.xml'/></target>"
      "</pass></multipass_install>");
  // readlink adds no terminating zero and returns -1 on failure, so the string is built from the
  // length, and a missing link compares as an empty string.
  char target[4096];
  const ssize_t length = ::readlink(temp.Join("game/Play").c_str(), target, sizeof target);
  EXPECT_EQ(std::string(target, length > 0 ? size_t(length) : 0), temp.Join("game/Game.app"));
  const std::string text = Corvanta::Test::TempDir::ReadFile(temp.Join("game/Uninstall/Uninstall.xml"));
  EXPECT_NE(text.find("<uninstall product=\"Game\">\r\n"), std::string::npos) << text;
  // A normal rule writes no attributes, so the blanks on either side of the empty text stay: two
  // before the slash here, against type="defer" between them in the next check.
  EXPECT_NE(text.find("<uninstall_file path=\"" + temp.Join("game/Play") + "\"  />\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("<uninstall_file path=\"" + temp.Join("game/Uninstall/Uninstall.xml") + "\" type=\"defer\" />"),
            std::string::npos)
      << text;
  // The folder made for the file carries the file's rule.
  EXPECT_NE(text.find("<uninstall_folder path=\"" + temp.Join("game/Uninstall") + "\" type=\"defer\" />"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace Corvanta::Installer
