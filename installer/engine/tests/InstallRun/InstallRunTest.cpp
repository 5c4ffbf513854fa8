// The install run and its completion over fake operations and the real conflict manager: each
// way a run can end, what the user is shown and hears, what is left on disk, and the install log.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Corvanta/Installer/Engine/DataUnpacking.h"
#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/FileList/InstallBracket.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "EngineFixture.h"

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::FileFault;

constexpr char kEarlierLog[] = "the log of the earlier run";

class InstallRunTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    InstallerProductData.Set("LogFileName", "InstallLog");
    temp.WriteFile("install/InstallLog.html", kEarlierLog);
  }
  std::string LogFile() const { return Corvanta::Test::TempDir::ReadFile(install + "/InstallLog.html"); }
};

// One way a run ends, arranged on the fixture before the attempt.
struct Ending {
  const char* name;
  void (*arrange)(InstallRunTest& test, FakeOperation& files);
  bool succeeded;
  const char* heading;  // of the one messages box; null: no box
  const char* message;  // a message that box holds
  bool sound;
  bool newFiles;  // the new files are in place (else the user's old ones)
};

const Ending kEndings[] = {
    {"Success", [](InstallRunTest&, FakeOperation&) {}, true, nullptr, nullptr, false, true},
    {"SuccessWithWarnings",
     [](InstallRunTest&, FakeOperation& files) { files.Returns("Execute", Status(InstallerStatus::kWarning, "careful")); },
     true, "<InstalledWithWarnings>", "careful", false, true},
    {"PreflightFails",
     [](InstallRunTest&, FakeOperation& files) { files.Returns("Preflight", Status(InstallerStatus::kError, "no preflight")); },
     false, "<InstallFailed>", "no preflight", true, false},
    {"ExecuteFails",
     [](InstallRunTest&, FakeOperation& files) { files.Returns("Execute", Status(InstallerStatus::kError, "no execute")); },
     false, "<InstallFailed>", "no execute", true, false},
    {"CommitFails",
     [](InstallRunTest& test, FakeOperation&) {
       test.AddOperation("breaks renames").During("Execute", [&test] { test.faults->FailFrom(FileFault::kRename, 1); });
     },
     false, "<InstallFailed>", nullptr, true, false},
    // A stop is no failure of its own: only the warning before it makes a box.
    {"StoppedBeforeTheCommit",
     [](InstallRunTest& test, FakeOperation& files) {
       files.Returns("Execute", Status(InstallerStatus::kWarning, "careful"));
       test.AddOperation("stop").During("Execute", [] { GetInstallerEngine().Stop(); });
     },
     false, "<InstallStopped>", "careful", false, false},
    {"NonDestructive",
     [](InstallRunTest&, FakeOperation&) { ASSERT_TRUE(InstallerSetOption("1", kOptionNonDestructive)); }, false,
     "<InstallStopped>",
     "Installation completed successfully in non-destructive mode. All changes have been undone.", false, false},
    // After the commit the old files are gone: the new ones stay, and the failure is reported.
    {"PostflightFailsAfterTheCommit",
     [](InstallRunTest&, FakeOperation& files) { files.Returns("Postflight", Status(InstallerStatus::kError, "no postflight")); },
     false, "<InstallFailed>", "<FilesMayBeLeftBehind> (InstallerEngine::Install)", true, true},
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class InstallRunEndings : public InstallRunTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(InstallRunEndings, ShowTheirHeadingPlayTheirSoundAndKeepOrUndoTheFiles) {
  const Ending& c = GetParam();
  FakeOperation& files = AddFilesOperation();
  c.arrange(*this, files);
  Prepare();
  RunAttempt();

  EXPECT_EQ(GetInstallerEngine().HasSucceeded(), c.succeeded);
  std::vector<Box> boxes = Boxes();
  if (c.heading) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].heading, c.heading);
    if (c.message) {
      EXPECT_NE(std::find(boxes[0].messages.begin(), boxes[0].messages.end(), c.message), boxes[0].messages.end())
          << c.message;
    }
  } else {
    EXPECT_TRUE(boxes.empty()) << boxes[0].heading;
  }
  EXPECT_EQ(FailureSounds(), c.sound ? 1 : 0);
  EXPECT_EQ(Files(), c.newFiles ? NewFiles() : OldFiles());
  // The log is written after a success only; a failed run leaves the earlier one as it was.
  EXPECT_EQ(LogFile() == kEarlierLog, !c.succeeded);
  EXPECT_EQ(CallsOf("LoadPage").size(), c.succeeded ? 0u : 1u);
  for (const auto& call : CallsOf("LoadPage")) EXPECT_EQ(call.texts[0], "InstallCompletePage.xml");
  // The progress sheet goes on the main thread, before the completion page comes.
  ASSERT_EQ(CallsOf("ProgressSheetHide").size(), 1u);
  EXPECT_TRUE(CallsOf("ProgressSheetHide")[0].onMainThread);
  std::vector<std::string> order;
  for (const auto& call : bridge.Calls())
    if (call.name == "ProgressSheetHide" || call.name == "LoadPage") order.push_back(call.name);
  EXPECT_EQ(order.front(), "ProgressSheetHide");
  EXPECT_EQ(CallsOf("NotifyInstallFinished").size(), c.succeeded ? 1u : 0u);
  EXPECT_EQ(TheConditions.IsSet("InstallComplete"), c.succeeded);
  EXPECT_FALSE(GetInstallerEngine().IsPastPointOfNoReturn());
}

INSTANTIATE_TEST_SUITE_P(Engine, InstallRunEndings, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// What lay under the install log's temporary name when the commit moved it over the old log.
struct PlacedLog {
  std::string temporary;  // '/' form
  bool seen = false;
  std::string text;
  ino_t identity = 0;
};

ino_t Identity(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

void LookAtThePlacedLog(FileFault fault, const File::Request* request, void* context) {
  auto* placed = static_cast<PlacedLog*>(context);
  if (fault != FileFault::kRename || placed->seen || !request->path || PathToPosix(request->path) != placed->temporary)
    return;
  placed->seen = true;
  placed->text = Corvanta::Test::TempDir::ReadFile(placed->temporary);
  placed->identity = Identity(placed->temporary);
}

// Runs over the user's file and the earlier log, with a line of their own and a file list that
// closes with FinishInstall (which registers the log); the earlier log is read as the install
// request reads it, and the hook watches the commit.
class InstallRunLogTest : public InstallRunTest {
 protected:
  using Arm = void (*)(Corvanta::Test::FaultInjection& faults);
  static constexpr char kThisRun[] = "Gravokcopied &lt;maps&gt;\r\n";

  // `arm` (when given) runs at the end of the execute phase.
  void Arrange(Arm arm = nullptr) {
    InstallerProductData.Set("LogFileName", "InstallLog");
    InstallerProductData.Set("DisplayProductName", "Gravok");
    ASSERT_TRUE(Corvanta::Test::TempDir::RemoveTree(install));
    temp.MakeFolder("install");
    temp.WriteFile("install/old.txt", "old bytes");
    temp.WriteFile("install/InstallLog.html", kEarlierLog);
    AddFilesOperation();
    AddOperation("logs").During("Execute", [this, arm] {
      GetInstallLog().AppendLogLine("copied <maps>");
      if (arm) arm(*faults);
    });
    GetFileOperationList().Add(new FinishInstall);
    Prepare();
    ASSERT_EQ(GetInstallLog().ReadExistingInstallLog(GetLogFileName()).level, InstallerStatus::kSuccess);
    placed = PlacedLog();
    placed.temporary = PathToPosix(ConflictManager::Get().GetPathAtPass(1, Key("InstallLog.html").c_str()));
    ASSERT_NE(placed.temporary, install + "/InstallLog.html");
    made = Identity(placed.temporary);
    ASSERT_NE(made, ino_t(0)) << placed.temporary;
    faults->SetHook(LookAtThePlacedLog, &placed);
  }
  static bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
  }
  static bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  }

  PlacedLog placed;
  ino_t made = 0;
};

// A run that dies after the commit, before the log is written at its end, keeps the earlier runs'
// lines: the file the commit moves over the old log holds them already.
TEST_F(InstallRunLogTest, TheLogTheCommitPutsInPlaceHoldsTheEarlierRuns) {
  Arrange();
  RunAttempt();

  ASSERT_TRUE(GetInstallerEngine().HasSucceeded());
  ASSERT_TRUE(placed.seen);
  EXPECT_EQ(placed.text, std::string(kThisRun) + kEarlierLog);
  // Written in the made file, not beside it: what records the made file knows it by its identity.
  EXPECT_EQ(placed.identity, made);
  // The end of the run writes the whole log, with the lines that came after the commit.
  const std::string log = LogFile();
  EXPECT_TRUE(StartsWith(log, kThisRun)) << log;
  EXPECT_GT(log.size(), placed.text.size());
  EXPECT_TRUE(EndsWith(log, kEarlierLog)) << log;
  EXPECT_EQ(Files(), NewFiles());
}

// Neither a log that cannot be written before the commit nor a commit that is undone loses the
// earlier runs' lines or leaves a made file behind.
TEST_F(InstallRunLogTest, AFailureAroundTheCommitKeepsTheEarlierRuns) {
  struct Case {
    const char* name;
    Arm arm;
    bool succeeded;
    const char* placed;  // what the commit moved over the old log; null: nothing
  } cases[] = {
      {"the log cannot be written before the commit",
       [](Corvanta::Test::FaultInjection& faults) { faults.FailNth(FileFault::kWrite, 1, ENOSPC); }, true, ""},
      {"the commit fails", [](Corvanta::Test::FaultInjection& faults) { faults.FailFrom(FileFault::kRename, 1); },
       false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Arrange(c.arm);
    RunAttempt();

    EXPECT_EQ(GetInstallerEngine().HasSucceeded(), c.succeeded);
    EXPECT_GT(faults->Injected(), 0u);
    EXPECT_EQ(placed.seen, c.placed != nullptr);
    EXPECT_EQ(placed.text, c.placed ? c.placed : "");
    const std::string log = LogFile();
    EXPECT_EQ(StartsWith(log, kThisRun), c.succeeded) << log;
    EXPECT_EQ(log == kEarlierLog, !c.succeeded) << log;
    EXPECT_TRUE(EndsWith(log, kEarlierLog)) << log;
    EXPECT_EQ(Files(), c.succeeded ? NewFiles() : OldFiles());
    faults->Reset();
    ResetAll();
  }
}

// The log that the end of a successful run writes cannot be written: the install stands, the
// earlier runs' lines stay in the log the commit placed, and the user hears what is missing.
TEST_F(InstallRunLogTest, ALogThatCannotBeWrittenAtTheEndIsSaid) {
  Arrange();
  AddOperation("fills the disk").During("Postflight", [this] { faults->FailFrom(FileFault::kWrite, 1, ENOSPC); });
  RunAttempt();

  EXPECT_TRUE(GetInstallerEngine().HasSucceeded());
  EXPECT_EQ(Files(), NewFiles());
  EXPECT_EQ(LogFile(), std::string(kThisRun) + kEarlierLog);
  std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].heading, "<InstalledWithWarnings>");
  ASSERT_EQ(boxes[0].messages.size(), 1u);
  EXPECT_NE(boxes[0].messages[0].find("InstallLog.html"), std::string::npos) << boxes[0].messages[0];
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(install + "/InstallLog.html.partial"));
}

// Past the point of no return a stop changes nothing, and neither the install thread nor the
// main-thread end of the attempt undoes what the commit put in place.
TEST_F(InstallRunTest, AFailedPostflightNeverRollsBackTheCommit) {
  bool pastPointOfNoReturn = false;
  AddFilesOperation().Returns("Postflight", Status(InstallerStatus::kError, "no postflight")).During("Postflight", [&] {
    pastPointOfNoReturn = GetInstallerEngine().IsPastPointOfNoReturn();
    GetInstallerEngine().Stop();
  });
  Prepare();
  RunAttempt();

  EXPECT_TRUE(pastPointOfNoReturn);
  EXPECT_FALSE(GetInstallerEngine().IsStopRequested());
  EXPECT_EQ(Files(), NewFiles());
  RollBack();
  EXPECT_EQ(Files(), NewFiles());
}

// An attempt that fails before the install thread starts is undone by its main-thread end.
TEST_F(InstallRunTest, AnAttemptEndedBeforeTheThreadRollsBackWhatWasCreated) {
  AddFilesOperation();
  Prepare();
  EXPECT_NE(Files(), OldFiles());  // the temporary objects
  EXPECT_EQ(OnInstallFinished(), 0);
  EXPECT_EQ(Files(), OldFiles());
  EXPECT_TRUE(Boxes().empty());
}

// "cancelAt" stops the execute phase without a message: the message log must not record success.
TEST_F(InstallRunTest, TheMessageLogRecordsSuccessOnlyForASuccessfulRun) {
  struct Case {
    const char* name;
    const char* cancelAt;
    bool logged;
  } cases[] = {{"success", "", true}, {"cancelled", "0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = temp.Join(std::string("messages-") + c.name + ".log");
    ASSERT_TRUE(InstallerSetOption(log.c_str(), kOptionErrors));
    ASSERT_TRUE(InstallerSetOption(c.cancelAt, kOptionCancelAt));
    AddFilesOperation();
    Prepare();
    RunAttempt();
    const std::string text = Corvanta::Test::TempDir::ReadFile(log);
    EXPECT_EQ(text.find("MESSAGE: <InstallSuccessful>") != std::string::npos, c.logged) << text;
    EXPECT_EQ(GetInstallerEngine().HasSucceeded(), c.logged);
    ResetAll();
  }
}

TEST_F(InstallRunTest, AFailedRunOnAFullDiskSaysSo) {
  InstallerLocalization.Set("DiskIsTooFullFor%s", "The disk is too full for %s.");
  InstallerProductData.Set("DisplayProductName", "Gravok");
  struct Case {
    const char* name;
    int64_t freeBytes;
    bool said;
  } cases[] = {{"short of space", 1 << 20, true}, {"enough space", int64_t(1) << 32, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge.ClearCalls();
    faults->SetFreeSpace(c.freeBytes);
    AddFilesOperation().Returns("Execute", Status(InstallerStatus::kError, "no execute"));
    Prepare();
    RunAttempt();
    std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const auto& messages = boxes[0].messages;
    EXPECT_EQ(std::find(messages.begin(), messages.end(), "The disk is too full for Gravok.") != messages.end(), c.said);
    EXPECT_EQ(messages[0], "no execute");
    ResetAll();
  }
}

TEST_F(InstallRunTest, SizeLimitForJobHoldsForThisAndLaterRuns) {
  GetInstallerState().jobSizeLimit = InstallerState::kDefaultJobSizeLimit;
  InstallerProductData.Set("SizeLimitForJob", " 1048576 bytes");
  AddFilesOperation();
  Prepare();
  RunAttempt();
  EXPECT_EQ(GetInstallerState().jobSizeLimit, 1048576u);

  ResetAll();
  AddFilesOperation();
  Prepare();
  RunAttempt();
  EXPECT_TRUE(GetInstallerEngine().HasSucceeded());
  EXPECT_EQ(GetInstallerState().jobSizeLimit, 1048576u);
  GetInstallerState().jobSizeLimit = InstallerState::kDefaultJobSizeLimit;
}

// The sweep after a successful run takes this run's recorded leftovers below the earlier install
// folder and below the install folder, never a file of the user's that merely looks like one.
TEST_F(InstallRunTest, TheSweepTakesOnlyRecordedLeftovers) {
  struct Case {
    const char* name;
    bool earlierFolder;  // {OriginalInstallPath} names a folder of its own
    bool postflightFails;
  } cases[] = {{"fresh install", false, false}, {"update", true, false}, {"failed postflight", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string earlier = temp.MakeFolder("earlier");
    if (c.earlierFolder) Symbols.Set("OriginalInstallPath", (PathToWindows(earlier) + "\\").c_str());
    for (const std::string& folder : {install, earlier}) {
      Corvanta::Test::TempDir::RemoveTree(folder + "/left.Trash");
      temp.WriteFile(folder.substr(temp.Path().size() + 1) + "/left.Trash", "ours");
      RecordTemporaryName((folder + "/left.Trash").c_str());
    }
    temp.WriteFile("install/mine.temp", "the user's");
    FakeOperation& files = AddFilesOperation();
    if (c.postflightFails) files.Returns("Postflight", Status(InstallerStatus::kError, "no postflight"));
    Prepare();
    RunAttempt();
    EXPECT_EQ(Corvanta::Test::TempDir::Exists(install + "/left.Trash"), c.postflightFails);
    EXPECT_EQ(Corvanta::Test::TempDir::Exists(earlier + "/left.Trash"), !c.earlierFolder || c.postflightFails);
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(install + "/mine.temp"), "the user's");
    ResetAll();
    std::remove((install + "/mine.temp").c_str());
  }
}

// The unpack thread has shown its failure; the run then fails before it changes anything.
TEST_F(InstallRunTest, AFailedUnpackOfTheInstallersDataFailsTheRunBeforeItStarts) {
  UnpackUIDataThread(nullptr);  // no UI data archive to unpack from
  ASSERT_GE(GetUIDataUnpackResult().level, InstallerStatus::kError);
  ASSERT_EQ(Boxes().size(), 1u);  // the unpack's own report
  AddFilesOperation();
  Prepare();
  RunAttempt();
  EXPECT_FALSE(GetInstallerEngine().HasSucceeded());
  EXPECT_EQ(std::find(journal.begin(), journal.end(), "files.Preflight"), journal.end());
  EXPECT_EQ(Files(), OldFiles());
  EXPECT_EQ(Boxes().size(), 1u);  // nothing shown twice
  EXPECT_EQ(FailureSounds(), 1);
}

TEST_F(InstallRunTest, AnAutomaticInstallQuitsWhenItEnds) {
  for (bool automatic : {false, true}) {
    SCOPED_TRACE(automatic ? "automatic" : "from the pages");
    bridge.ClearCalls();
    SetAutostartInstall(automatic);
    AddFilesOperation();
    Prepare();
    RunAttempt();
    EXPECT_EQ(CallsOf("RequestQuit").size(), automatic ? 1u : 0u);
    ResetAll();
  }
}

}  // namespace
}  // namespace Corvanta::Installer::Test
