// <install_directx>: the minimum version, then the DirectX folder beside the installer, the disc
// (looked up, then asked for through the bridge) and the user's choice, and what "executing"
// reports afterwards.
#include <gtest/gtest.h>

#include <optional>

#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/Operations/InstallDirectX.h"
#include "Corvanta/Test/TempDir.h"
#include "OperationTestSupport.h"

namespace Corvanta::Installer::OperationTests {
namespace {

using Strings = std::vector<std::string>;

// The bootstrap folder is a temporary folder; the mounted discs answer from the test.
class FakeStartup : public StartupService {
 public:
  std::string GetBootstrapPath() override { return bootstrap; }
  // Records each lookup as "volume|path" and gives the same answer whatever was asked, so the
  // tests can check both the arguments and that no lookup took place.
  std::string FindVolumeByName(const char* volumeName, const char* relativePath) override {
    lookups.push_back(std::string(volumeName) + "|" + relativePath);
    return mounted;
  }
  std::string bootstrap;
  std::string mounted;
  Strings lookups;
};

class InstallDirectXTest : public OperationTest {
 protected:
  void SetUp() override {
    OperationTest::SetUp();
    // The bootstrap path ends with a separator, as the '/' added here is converted with the rest.
    startup.bootstrap = PathToWindows(temp.Path() + "/");
    SetStartupService(&startup);
    SetBridge(&bridge);
    // Only these two texts are defined; other keys show as "<key>" in the expected messages.
    InstallerLocalization.Set("Folder%sNotFound", "The %s folder was not found.");
    InstallerLocalization.Set("ErrorInstallingDirectX", "DirectX was not installed.");
  }
  void TearDown() override {
    // Bridge and startup service are members of this fixture, so the global pointers to them must
    // be cleared before it is destroyed.
    SetBridge(nullptr);
    SetStartupService(nullptr);
    // The conditions are global too and would carry over into later tests.
    TheConditions.SetCondition("PromptForRestart", false);
    TheConditions.SetCondition("RestartRequired", false);
    OperationTest::TearDown();
  }

  Corvanta::Test::TempDir temp;
  FakeStartup startup;
  Corvanta::Test::RecordingBridge bridge;
};

TEST_F(InstallDirectXTest, WithoutAFirstVersionNumberNothingIsLookedAt) {
  // A first number of 0 counts as no version, even when a second number is given as in "0,5". The
  // error comes before any lookup or question to the user.
  for (std::vector<const char*> attributes : {std::vector<const char*>{}, {"minimum_version", "0,5"}}) {
    auto operation = MakeOk<InstallDirectX>(attributes);
    InstallerStatus result = operation->Validate();
    EXPECT_EQ(result.level, InstallerStatus::kError);
    EXPECT_EQ(result.message, "No minimum version specified. Call support. (InstallDirectX::Validate)");
  }
  EXPECT_TRUE(startup.lookups.empty());
  EXPECT_TRUE(bridge.Calls().empty());
}

TEST_F(InstallDirectXTest, TheVersionIsTwoHexadecimalNumbersAndAnUnknownAttributeStillMakesTheOperation) {
  struct Case {
    const char* text;
    // Both parts are read as hexadecimal: "a,1f" gives 10 and 16 + 15 = 31. A missing second part
    // is 0, and an unreadable first part makes both 0, so the 5 in "x,5" is lost.
    uint32_t first, second;
  } cases[] = {{"9", 9, 0}, {"a,1f", 10, 31}, {"x,5", 0, 0}, {"", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto operation = MakeOk<InstallDirectX>({"minimum_version", c.text});
    EXPECT_EQ(operation->GetMinimumVersionFirst(), c.first);
    EXPECT_EQ(operation->GetMinimumVersionSecond(), c.second);
  }
  // The unknown attribute is reported as a problem, yet the operation is still made and keeps the
  // disc name that was parsed before it.
  Made made = MakeOperation(InstallDirectX::Create, {"cd_name", "Disc 1", "speed", "fast"});
  EXPECT_EQ(made.result.message, "Unrecognized attribute \"speed\". (AttributeParser::Parse)");
  ASSERT_NE(made.operation, nullptr);
  EXPECT_EQ(static_cast<InstallDirectX&>(*made.operation).GetDiscName(), "Disc 1");
}

// One path through the search for DirectX. In request and sheet, an empty optional means the
// question must not be asked, while an empty request string means the user was asked and
// cancelled. For the sheet, 1 chooses to install anyway; 2 (cancel) and 0 (closed) both end in
// kCancel.
struct DiscCase {
  const char* name;
  bool folder;                          // a "DirectX" folder in the bootstrap folder
  std::vector<const char*> disc;        // the disc attributes
  const char* mounted;                  // the look-up's answer
  std::optional<std::string> request;   // the disc request's answer (none: not asked)
  std::optional<int32_t> sheet;         // the warning's answer (none: not shown)
  Strings lookups;
  int32_t validateLevel;
  int32_t executeLevel;
};

class DirectXDiscs : public InstallDirectXTest, public ::testing::WithParamInterface<DiscCase> {};

// Validate does the searching and asking, and Execute reports the outcome. Answers are scripted
// only for the questions a case expects, and the number of calls is checked, so an extra or a
// missing question fails the case.
TEST_P(DirectXDiscs, TheFolderOrTheDiscOrTheUsersChoiceDecides) {
  const DiscCase& c = GetParam();
  if (c.folder) temp.MakeFolder("DirectX");
  startup.mounted = c.mounted;
  if (c.request) bridge.ScriptDiscs({*c.request});
  if (c.sheet) bridge.ScriptErrorSheets({*c.sheet});
  std::vector<const char*> attributes{"minimum_version", "9,0"};
  attributes.insert(attributes.end(), c.disc.begin(), c.disc.end());
  auto operation = MakeOk<InstallDirectX>(attributes);

  InstallerStatus validated = operation->Validate();
  EXPECT_EQ(validated.level, c.validateLevel);
  // The missing folder is told to the user through the sheet, so the returned status carries no
  // text, not even on cancel.
  EXPECT_EQ(validated.message, "");
  EXPECT_EQ(startup.lookups, c.lookups);
  auto requests = bridge.Calls("RequestCD");
  EXPECT_EQ(requests.size(), c.request ? 1u : 0u);
  if (!requests.empty()) {
    // The order is disc title, file to find, then the name shown to the user. These are the values
    // of kDisc, so a case that expects a request has to use it.
    EXPECT_EQ(requests[0].texts, (Strings{"Quest", "setup.exe", "Quest Disc 2"}));
  }
  auto sheets = bridge.Calls("ShowErrorSheet");
  // An ASSERT, because the next check reads the first sheet.
  ASSERT_EQ(sheets.size(), c.sheet ? 1u : 0u);
  if (c.sheet) {
    EXPECT_EQ(sheets[0].texts, (Strings{"<ConflictWarning>", "<Install>", "<Cancel>", "The DirectX folder was not found."}));
  }

  // Runs even after a cancelled Validate. Only the choice to install without DirectX leaves a
  // message behind; after a cancel, Execute succeeds with an empty text.
  InstallerStatus executed = operation->Execute();
  EXPECT_EQ(executed.level, c.executeLevel);
  EXPECT_EQ(executed.message, c.executeLevel == InstallerStatus::kMessage
                                  ? "DirectX was not installed. The DirectX folder was not found."
                                  : "");
  // This system's version check never asks for a restart.
  EXPECT_FALSE(TheConditions.IsSet("PromptForRestart"));
  EXPECT_FALSE(TheConditions.IsSet("RestartRequired"));
}

// A full set of disc attributes. Cases that leave one out write their own list: without a title
// the lookup gets an empty volume name, and without a file or a name there is no lookup at all,
// even though a disc is mounted.
const std::vector<const char*> kDisc{"using_cd_title", "Quest", "cd_file", "setup.exe", "cd_name", "Quest Disc 2"};
constexpr int32_t kOk = InstallerStatus::kSuccess;

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirectXDiscs,
    ::testing::Values(
        DiscCase{"FolderBesideTheInstaller", true, kDisc, "", std::nullopt, std::nullopt, {}, kOk, kOk},
        DiscCase{"DiscAlreadyMounted", false, kDisc, "\\media\\QUEST\\", std::nullopt, std::nullopt,
                 {"Quest|setup.exe"}, kOk, kOk},
        DiscCase{"AnyDiscWithoutATitle", false, {"cd_file", "setup.exe", "cd_name", "D"}, "\\media\\x\\",
                 std::nullopt, std::nullopt, {"|setup.exe"}, kOk, kOk},
        DiscCase{"DiscInsertedOnRequest", false, kDisc, "", "\\media\\QUEST\\", std::nullopt, {"Quest|setup.exe"},
                 kOk, kOk},
        DiscCase{"RequestCancelledThenInstallAnyway", false, kDisc, "", "", 1, {"Quest|setup.exe"}, kOk,
                 InstallerStatus::kMessage},
        DiscCase{"RequestCancelledThenCancel", false, kDisc, "", "", 2, {"Quest|setup.exe"}, InstallerStatus::kCancel,
                 kOk},
        // Without a disc file or name the warning comes at once.
        DiscCase{"NoDiscFile", false, {"using_cd_title", "Quest", "cd_name", "D"}, "\\media\\x\\", std::nullopt, 1,
                 {}, kOk, InstallerStatus::kMessage},
        DiscCase{"NoDiscNameSheetClosed", false, {"cd_file", "setup.exe"}, "\\media\\x\\", std::nullopt, 0, {},
                 InstallerStatus::kCancel, kOk}),
    [](const ::testing::TestParamInfo<DiscCase>& info) { return std::string(info.param.name); });

// With a log file set for errors nobody is asked: the warning text goes to the file, and Validate
// succeeds as if the user had chosen to install anyway.
TEST_F(InstallDirectXTest, WithAMessageLogTheWarningIsLoggedAndTheInstallGoesOn) {
  std::string log = temp.Join("messages.log");
  ASSERT_TRUE(InstallerSetOption(log.c_str(), kOptionErrors));
  auto operation = MakeOk<InstallDirectX>({"minimum_version", "9"});
  InstallerStatus validated = operation->Validate();
  (void)InstallerSetOption("", kOptionErrors);  // clearing an option cannot fail
  EXPECT_EQ(validated.level, kOk);
  EXPECT_TRUE(bridge.Calls("ShowErrorSheet").empty());
  EXPECT_NE(Corvanta::Test::TempDir::ReadFile(log).find("The DirectX folder was not found."), std::string::npos);
  // The option is already cleared here, so the message comes from what the operation remembered
  // during Validate.
  EXPECT_EQ(operation->Execute().level, InstallerStatus::kMessage);
}

}  // namespace
}  // namespace Corvanta::Installer::OperationTests
