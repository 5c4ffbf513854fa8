// The file-list load: where the list may come from, the member name fixed by the first archive
// load, the uninstall lines of an earlier list, and the reports of a list that fails its checks.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/Engine/InstallRequest.h"
#include "Corvanta/Installer/Engine/Test/InstallRequestTesting.h"
#include "Corvanta/Installer/Foundation/DataFiles.h"
#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/DataFilesTesting.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "EngineFixture.h"

namespace Corvanta::Installer::Test {
namespace {

using FileListTests::FakeFactories;
using C = OperationClass;

// A file list that tells where it came from through the attribute its <install> passes on.
std::string ListFrom(const char* origin) { return std::string("<install origin=\"") + origin + "\"/>"; }

class LoadFileListTest : public EngineFixture {
 public:
  void SetUp() override {
    EngineFixture::SetUp();
    if (const char* tmpdir = std::getenv("TMPDIR")) savedTmpdir_ = tmpdir;
    setenv("TMPDIR", temp.MakeFolder("tmp").c_str(), 1);
    unsetenv("CORVANTA_LOOSE_FILE_LIST");
    launch = temp.MakeFolder("launch") + "/";
    SetLaunchDirectory(launch.c_str());
    SetBootstrapPath(PathToWindows(launch).c_str());
    SetDataFileLocator(&locator);
    Testing::ForgetTempDataFolder();
    Testing::ForgetFileListMemberName();
    DataFileMap::Destroy();
    fakes.emplace(journal);
  }
  void TearDown() override {
    fakes.reset();
    EngineFixture::TearDown();
    DataFileMap::Destroy();
    Testing::ForgetTempDataFolder();
    Testing::ForgetFileListMemberName();
    SetDataFileLocator(nullptr);
    unsetenv("CORVANTA_LOOSE_FILE_LIST");
    if (savedTmpdir_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", savedTmpdir_.c_str(), 1);
  }

  // The main UI archive beside the installer, holding these members.
  void PackMainArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    namespace Pack = Corvanta::ArchiveTools::VrkPack;
    const std::string path = launch + "ui.vrk";
    Pack::Settings settings;
    ArchiveHandle archive = 0;
    std::string error;
    ASSERT_TRUE(Pack::CreateArchive(path, settings, &archive, &error)) << error;
    for (const auto& [name, contents] : members)
      ASSERT_TRUE(Pack::AddBytes(archive, name, reinterpret_cast<const uint8_t*>(contents.data()), contents.size(), settings, &error)) << error;
    ASSERT_TRUE(Pack::CloseArchive(archive, path, &error)) << error;
    for (const char* key : {"MacOS_InstallerData", "MacOS_PreloadUIData", "MacOS_MainUIData"})
      InstallerProductData.Set(key, "Disc:Volume:ui.vrk");
  }
  // Where the list came from: the origin its <install> passed on, "" when none was loaded.
  std::string LoadedOrigin() const {
    for (const std::string& entry : journal)
      if (entry.rfind("BeginInstall(origin=", 0) == 0) return entry.substr(20, entry.size() - 21);
    return "";
  }

  InstallCDDataFiles locator;
  std::optional<FakeFactories> fakes;
  std::string launch;  // '/' form, trailing '/'

 private:
  std::string savedTmpdir_;
};

// Anyone who may write beside the installer could otherwise choose what it installs.
TEST_F(LoadFileListTest, AListOnDiskIsLoadedOnlyFromAPlaceTheInstallerTrusts) {
  struct Case {
    const char* name;
    bool loose;      // a list beside the installer
    bool setting;    // the developers' setting CORVANTA_LOOSE_FILE_LIST=1
    bool extracted;  // a list in the temporary data folder
    const char* origin;
  } cases[] = {
      {"archive only", false, false, false, "archive"},
      {"loose list refused", true, false, false, "archive"},
      {"loose list with the setting", true, true, false, "loose"},
      {"extracted list", false, false, true, "extracted"},
      {"refused loose list hides no extracted one", true, false, true, "extracted"},
  };
  PackMainArchive({{"InstallCD\\InstallerFileList\\InstallerFileList.xml", ListFrom("archive")}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    const std::string loose = launch + "InstallerFileList.xml";
    const std::string extracted = PathToPosix(GetTempDataFolder()) + "InstallerFileList.xml";
    std::remove(loose.c_str());
    std::remove(extracted.c_str());
    if (c.loose) Touch(loose, ListFrom("loose"));
    if (c.extracted) Touch(extracted, ListFrom("extracted"));
    if (c.setting) setenv("CORVANTA_LOOSE_FILE_LIST", "1", 1);
    else unsetenv("CORVANTA_LOOSE_FILE_LIST");

    InstallerStatus result = LoadFileList();
    EXPECT_LT(result.level, InstallerStatus::kError) << result.message;
    EXPECT_EQ(LoadedOrigin(), c.origin);
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(LoadFileListTest, TheArchiveMemberIsFixedByTheFirstLoad) {
  PackMainArchive({{"Lists\\First.xml", ListFrom("first")}, {"Lists\\Second.xml", ListFrom("second")}});
  Symbols.SetDefault("InstallerFileListPath", "Lists\\First.xml");
  EXPECT_LT(LoadFileList().level, InstallerStatus::kError);
  EXPECT_EQ(LoadedOrigin(), "first");
  journal.clear();
  Symbols.SetDefault("InstallerFileListPath", "Lists\\Second.xml");
  EXPECT_LT(LoadFileList().level, InstallerStatus::kError);
  EXPECT_EQ(LoadedOrigin(), "first");
}

TEST_F(LoadFileListTest, TheUninstallLinesOfAnEarlierListAreGoneBeforeTheNewOneIsValidated) {
  PackMainArchive({{"InstallCD\\InstallerFileList\\InstallerFileList.xml", ListFrom("archive")}});
  GetInstallerState().uninstallLines = {"a line of the earlier list"};
  size_t linesAtValidation = 99;
  fakes->For(C::BeginInstall).setUp = [&](FakeOperation& operation) {
    operation.During("Validate", [&] { linesAtValidation = GetInstallerState().uninstallLines.size(); });
  };
  EXPECT_LT(LoadFileList().level, InstallerStatus::kError);
  EXPECT_EQ(linesAtValidation, 0u);
}

TEST_F(LoadFileListTest, AnArchiveThatDoesNotOpenIsReportedAndEndsTheAttempt) {
  PackMainArchive({});
  Touch(launch + "broken.vrk", "no archive at all");
  InstallerProductData.Set("MacOS_MainUIData", "Disc:Volume:broken.vrk");
  InstallerStatus result = LoadFileList();
  EXPECT_GE(result.level, InstallerStatus::kError);
  std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].heading, "<InstallerCouldntInitialize>");
  EXPECT_EQ(boxes[0].messages, std::vector<std::string>{result.message});
  EXPECT_EQ(FailureSounds(), 1);
  EXPECT_EQ(CallsOf("LoadPage").size(), 1u);  // the attempt's end
}

// The checks of a loaded list: a failure ends the load with its messages; warnings are the user's
// to accept (the first button) or refuse (the second).
TEST_F(LoadFileListTest, ChecksEndTheLoadOnAFailureAndAskAboutWarnings) {
  struct Case {
    const char* name;
    const char* step;  // the step of BeginInstall that reports
    int32_t level;
    int32_t answer;  // of the box
    const char* heading;
    bool loaded;  // the load goes on to its result
  } cases[] = {
      {"validation fails", "Validate", InstallerStatus::kError, 1, "<InstallerCouldntInitialize>", false},
      {"sizing fails", "Calculate", InstallerStatus::kError, 1, "<InstallerCouldntInitialize>", false},
      {"warning accepted", "Validate", InstallerStatus::kWarning, 1, "<ConflictWarning>", true},
      {"warning refused", "Validate", InstallerStatus::kWarning, 2, "<ConflictWarning>", false},
  };
  PackMainArchive({{"InstallCD\\InstallerFileList\\InstallerFileList.xml", ListFrom("archive")}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GetInstallerEngine().Reset();  // as the pages do before the next attempt: a failed phase stops the engine
    bridge.ClearCalls();
    bridge.ScriptErrorSheets({c.answer});
    fakes->For(C::BeginInstall).setUp = [&c](FakeOperation& operation) {
      operation.Returns(c.step, Status(c.level, "a report"));
    };
    InstallerStatus result = LoadFileList();
    if (c.loaded) {
      EXPECT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
    } else {
      EXPECT_EQ(result.level, InstallerStatus::kCancel);
      EXPECT_EQ(result.message, "");  // reported here already
    }
    std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].heading, c.heading);
    EXPECT_EQ(boxes[0].messages, std::vector<std::string>{"a report"});
    EXPECT_EQ(FailureSounds(), c.loaded ? 0 : 1);
    EXPECT_EQ(CallsOf("LoadPage").size(), c.loaded ? 0u : 1u);
  }
}

}  // namespace
}  // namespace Corvanta::Installer::Test
