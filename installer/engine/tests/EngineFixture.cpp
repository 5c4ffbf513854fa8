/*
 * Carries an install attempt from its preparation to its main-thread end and lets a test compare
 * what is left. The fake operations act through callbacks: the conflict check registers files with
 * the real ConflictManager, and the execute step writes to the paths the manager names. Operations
 * therefore have to be added before Prepare, and Prepare has to come before RunAttempt. During an
 * attempt the test's thread plays the main thread and runs what the install thread posts to the
 * bridge. Afterwards the outcome is read from the folder on disk and from the bridge's recorded
 * calls.
 */
#include "EngineFixture.h"

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Engine/EngineServices.h"
#include "Corvanta/Installer/Engine/InstallRun.h"
#include "Corvanta/Installer/Engine/Test/DataUnpackingTesting.h"
#include "Corvanta/Installer/FileList/Conditions.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Foundation/Options.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Foundation/Test/DataFilesTesting.h"
#include "Corvanta/Installer/Foundation/Test/PathsTesting.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Installer/Operations/Test/ConflictManagerTesting.h"
#include "Corvanta/Installer/Operations/UninstallInfo.h"
#include "Corvanta/Installer/State/Bootstrap.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/TempDir.h"
#include "Corvanta/Thread.h"

namespace Corvanta::Installer::Test {
namespace {

// The sleep hook is a plain function and cannot carry the fixture, so it reaches the clock through
// this pointer. SetUp sets it before installing the hook; TearDown clears it after the hook is
// gone.
Corvanta::Test::FakeClock* theClock = nullptr;

// The commit's retry pauses cost no real time: the fake clock moves on by them.
void FakeSleep(uint32_t ms) {
  if (theClock) theClock->AdvanceMs(ms);
}

bool WriteWhole(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose stands first so that the file is closed even after a short write. Its result counts
  // too, because buffered bytes may fail to reach the disk only at this point.
  return std::fclose(file) == 0 && ok;
}

}  // namespace

// The path needs a '/': "/a/b/c.txt" makes the folder "/a/b", but without a separator the whole
// path would be made as a folder. A failed ASSERT leaves just this function, and the calling test
// runs on.
void Touch(const std::string& path, const std::string& contents) {
  ASSERT_TRUE(File::CreateDirectory(path.substr(0, path.rfind('/')).c_str(), true)) << path;
  ASSERT_TRUE(WriteWhole(path, contents)) << path;
}

void EngineFixture::SetUp() {
  SetBridge(&bridge);
  InstallEngineServices();
  theClock = &clock;
  Testing::SetRetrySleep(FakeSleep);
  Testing::ResetRetryLimits();
  // TMPDIR changes before ResetAll forgets the temporary data folder, so a folder chosen after
  // that lies inside the test's own.
  tmpdir_.emplace("TMPDIR", temp.MakeFolder("tmp").c_str());
  ResetAll();
  install = temp.MakeFolder("install");
  temp.WriteFile("install/old.txt", "old bytes");
  GetInstallerState().installFolder = InstallFolder();
  GetInstallerState().uninstallRegistryKey = InstallFolder() + "Uninstall\\";
  // The fault injection is made last and dropped first in TearDown, which keeps the fixture's own
  // file work outside its lifetime.
  faults.emplace();
}

void EngineFixture::TearDown() {
  faults.reset();
  ResetAll();
  GetInstallerState().installFolder.clear();
  GetInstallerState().uninstallRegistryKey.clear();
  Testing::SetRetrySleep(nullptr);
  Testing::ResetRetryLimits();
  theClock = nullptr;
  tmpdir_.reset();
  SetBridge(nullptr);
}

void EngineFixture::ResetAll() {
  InstallerEngine& engine = GetInstallerEngine();
  engine.ClearStatusQueue();
  engine.Reset();
  engine.SetPastPointOfNoReturn(false);
  engine.SetBusy(false);
  engine.SetEULAAgreed(false);
  engine.SetUnpackState(0);
  for (int32_t option : {kOptionNonDestructive, kOptionErrors, kOptionCancelAt})
    EXPECT_TRUE(InstallerSetOption("", option));
  // The conditions are global and would carry over into the next test.
  for (const char* condition : {"PromptForRestart", "OptionsChanged", "FileListFirstTimeLoaded", "SetInstallPathToBaseReg"})
    TheConditions.SetCondition(condition, false);
  Symbols.Clear();
  InstallerProductData.Clear();
  InstallerLocalization.Clear();
  ConflictManager::Get().Reset();
  ResetBootstrapValues();
  Testing::ForgetTemporaryNames();
  Testing::ResetUIDataUnpack();
  Testing::ForgetTempDataFolder();
  // As if the UI data were unpacked already: the licence sheets of these tests start no unpack
  // (the tests have no UI data archive), so only the install thread is started.
  engine.SetUnpackState(EngineService::kUnpackFinished);
}

std::string EngineFixture::InstallFolder() const { return PathToWindows(install) + "\\"; }
std::string EngineFixture::Key(const std::string& name) const { return InstallFolder() + name; }

// The list gets the raw pointer and the fixture never deletes it. The returned reference is for
// adding callbacks and must not be used once the list has let the operation go.
FakeOperation& EngineFixture::AddOperation(const std::string& name) {
  auto* operation = new FakeOperation(journal, name);
  GetFileOperationList().Add(operation);
  return *operation;
}

FakeOperation& EngineFixture::AddFilesOperation() {
  FakeOperation& files = AddOperation("files");
  // This runs when the list checks for conflicts, not here, so the fixture must outlive the
  // operation's use.
  files.During("ConflictCheck", [this] {
    ConflictManager& manager = ConflictManager::Get();
    for (const char* name : {"old.txt", "new.txt"}) {
      InstallerStatus added = manager.AddFile(1, Key(name).c_str(), &UninstallInfo::kNormal,
                                              ConflictResolution::kReplace, false);
      EXPECT_LT(added.level, InstallerStatus::kError) << added.message;
    }
  });
  files.During("Execute", [this] {
    for (const char* name : {"old.txt", "new.txt"}) {
      // The pass and key must be those given to AddFile, or the manager has no entry to answer
      // with. Writing to the path it names, not to the final one, leaves old.txt as it was until
      // the commit.
      std::string path = PathToPosix(ConflictManager::Get().GetPathAtPass(1, Key(name).c_str()));
      // The contents name their file: old.txt gets "new old.txt", which is what NewFiles expects.
      EXPECT_TRUE(WriteWhole(path, std::string("new ") + name)) << path;
    }
  });
  return files;
}

void EngineFixture::Prepare() {
  std::vector<InstallerStatus> statuses;
  ASSERT_TRUE(GetFileOperationList().CheckForConflicts(statuses));
  ASSERT_TRUE(ConflictManager::Get().CreateAllObjects(statuses));
  // Success alone is not enough: a status added by either step, even a mild one, ends the
  // preparation.
  ASSERT_TRUE(statuses.empty()) << statuses[0].message;
}

void EngineFixture::RunAttempt() {
  std::atomic<bool> done{false};
  std::thread thread([&done] {
    EXPECT_EQ(InstallThread(), 0);
    done.store(true);
  });
  // The posts have to be run while the attempt is going on, since the install thread may wait for
  // one of them. The short wait lets the loop notice the end even if nothing more is posted.
  while (!done.load())
    if (bridge.WaitForPost(20)) bridge.RunPosted();
  // Joining first makes sure that the last post is in the queue. It may arrive after the loop's
  // final look, when done is already true.
  thread.join();
  bridge.RunPosted();  // the hand-over, posted last
  EXPECT_FALSE(GetInstallerEngine().IsInstallRunning());
}

void EngineFixture::RunUntilAttemptEnds() {
  // Every end of an attempt asks the page whether to redirect; 30 s bounds a run that hangs (a
  // count of polls would not: each post ends one early).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (bridge.Calls("IsRedirectAfterInstall").empty() && std::chrono::steady_clock::now() < deadline)
    if (bridge.WaitForPost(20)) bridge.RunPosted();
  // On a timeout this returns before the loop below, which has no time limit of its own.
  ASSERT_FALSE(bridge.Calls("IsRedirectAfterInstall").empty());
  while (GetInstallerEngine().IsInstallRunning()) Thread::SleepMs(1);
}

Tree EngineFixture::Files() const {
  Tree tree;
  DIR* dir = opendir(install.c_str());
  // A folder that cannot be opened gives the same empty tree as a folder without files.
  if (!dir) return tree;
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || name == "InstallLog.html") continue;
    tree[name] = Corvanta::Test::TempDir::ReadFile(install + "/" + name);
  }
  closedir(dir);
  return tree;
}

std::vector<EngineFixture::Box> EngineFixture::Boxes() const {
  std::vector<Box> boxes;
  // A sheet's texts are the heading, two entries that are skipped, and then the messages, so each
  // call must have at least three texts. {"H", "<OK>", "", "m"} becomes the heading "H" with the
  // one message "m".
  for (const auto& call : bridge.Calls("ShowErrorSheet"))
    boxes.push_back({call.texts[0], std::vector<std::string>(call.texts.begin() + 3, call.texts.end())});
  return boxes;
}

// Each recorded sound is checked, so a sound other than the failure sound fails the test instead
// of going uncounted.
int EngineFixture::FailureSounds() const {
  int count = 0;
  for (const auto& call : bridge.Calls("SoundPlayNamed")) {
    EXPECT_EQ(call.texts[0], "Audio\\InstallFailed.wav");
    EXPECT_EQ(call.number, 40);
    EXPECT_TRUE(call.onMainThread);
    ++count;
  }
  return count;
}

}  // namespace Corvanta::Installer::Test
