// The registry, add/remove-programs, DirectX, padding, progress and system-registration elements
// read from a file list and run through every phase, as an install runs them.
#include <gtest/gtest.h>

#include <cstring>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/Operations/SystemRegistrations.h"
#include "Corvanta/Installer/State/Engine.h"
#include "OperationTestSupport.h"
#include "OperationsRegistration.h"

namespace Corvanta::Installer::OperationTests {
namespace {

using Strings = std::vector<std::string>;

// Reads one file list with twelve system elements, runs it through the phases in the order an
// install does, and checks what comes out: uninstall lines, disk space, a stored registry value,
// the progress text and the games-explorer identifier. The fixture supplies a private registry, a
// startup service whose bootstrap folder holds a DirectX folder, and a recording bridge. Service,
// bridge and identifier are process-wide, so SetUp puts them in place and TearDown takes them
// away. The phases share one list and one status vector, which a run without complaints leaves
// empty.
class BootstrapWithDirectX : public StartupService {
 public:
  std::string GetBootstrapPath() override { return bootstrap; }
  std::string bootstrap;
};

class SystemEntriesFileList : public OperationTest {
 protected:
  void SetUp() override {
    OperationTest::SetUp();
    // The engine is process-wide, so it starts afresh here and is reset again in TearDown.
    GetInstallerEngine().Reset();
    RegisterSystemEntriesOperations();
    registry.temp.MakeFolder("boot/DirectX");
    startup.bootstrap = PathToWindows(registry.temp.Join("boot/"));
    SetStartupService(&startup);
    SetBridge(&bridge);
    SetGamesExplorerIdentifier("");
  }
  void TearDown() override {
    SetGamesExplorerIdentifier("");
    // bridge and startup are members, so the global pointers to them must be gone before the
    // fixture is.
    SetBridge(nullptr);
    SetStartupService(nullptr);
    GetInstallerEngine().Reset();
    OperationTest::TearDown();
  }

  PrivateRegistry registry;
  BootstrapWithDirectX startup;
  Corvanta::Test::RecordingBridge bridge;
};

TEST_F(SystemEntriesFileList, EveryElementParsesAndRunsThroughThePhases) {
  const char* document =
      "<multipass_install>"
      "<registry_key where=\"user\" key_name=\"Software\\Quest\" value_name=\"Version\" string=\"1.4\"/>"
      "<remove_registry_key key=\"Software\\Quest\" value=\"Old\" flags=\"1\" optional=\"1\"/>"
      "<add_remove_programs product=\"Quest &amp; Co\" icon_path=\"Quest.icns\" uninstaller_path=\"Uninstall\"/>"
      "<update_add_remove_programs_version version=\"1.4\" product=\"Quest\"/>"
      "<install_directx minimum_version=\"9,0\"/>"
      "<pad_install_size megabytes=\"3\"/>"
      "<progress message=\"Installing 1.4\"/>"
      "<register_games_explorer guid=\"G-1\" executable=\"quest\"/>"
      "<play_task name=\"Play\" file=\"quest\" args=\"-w\" working_dir=\"w\" all_users=\"0\"/>"
      "<support_task name=\"Site\" file=\"http://example.invalid\"/>"
      "<windows_firewall_add_app display_name=\"Quest\" executable=\"quest\"/>"
      "<register_file_association extension=\".qst\" file_type=\"Save\" executable=\"quest\" icon_index=\"1\"/>"
      "</multipass_install>";
  FileOperationList list;
  InstallerStatus parsed = FileListParser::LoadFromMemory(document, std::strlen(document), list);
  ASSERT_EQ(parsed.level, InstallerStatus::kSuccess) << parsed.message;
  // Twelve elements plus two operations, for the opening and the closing of multipass_install.
  ASSERT_EQ(list.GetCount(), 14u);  // with the install bracket

  std::vector<InstallerStatus> collected;
  ASSERT_TRUE(list.Validate(collected));
  // Validate already gathers the lines for the uninstaller. Two elements add one: where="user"
  // becomes flags="1", and the ampersand, decoded by the parser, is escaped again.
  EXPECT_EQ(GetInstallerState().uninstallLines,
            (Strings{"<remove_registry_key key=\"Software\\Quest\" value=\"Version\" flags=\"1\" />",
                     "<uninstall_add_remove_programs product=\"Quest &amp; Co\" />"}));
  ASSERT_TRUE(list.CalculateDiskSpaceAndInstallDurations(collected));
  // The padding's 3 megabytes are 3 * 1048576 = 3145728 bytes; with 1280 from the other elements
  // the total is 3147008.
  EXPECT_EQ(list.GetTotalDiskSpace(), 256 + 1024 + 3 * 1048576);
  ASSERT_TRUE(list.CheckForConflicts(collected));
  ASSERT_TRUE(list.Preflight(collected));
  ASSERT_TRUE(list.Execute(collected));
  ASSERT_TRUE(list.Postflight(collected));
  // One vector serves the six phases, so a status from any of them, even a warning, fails the test
  // here with its text.
  for (const InstallerStatus& status : collected) ADD_FAILURE() << status.message;

  // The registry value is on disk once "postflighting" is over, the progress text on its way.
  EXPECT_EQ(PrivateRegistry::StoredString("Software\\Quest", "Version", kRegistryRootCurrentUser), "1.4");
  // The progress message is posted, not sent at once; running the queue makes the call that is
  // looked up next.
  bridge.RunPosted();
  auto shown = bridge.Calls("ProgressSheetSetMessage");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().texts, (Strings{"Installing 1.4"}));
  // Index 0 is the opening operation, so the ninth element, play_task, is at 9. It copied the guid
  // of register_games_explorer, just before it at 8.
  EXPECT_EQ(static_cast<GamesExplorerTask*>(list.GetOperation(9))->GetGameIdentifier(), "G-1");
}

}  // namespace
}  // namespace Corvanta::Installer::OperationTests
