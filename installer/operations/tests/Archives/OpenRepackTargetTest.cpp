// <repack_into>: its attribute table and validation, the target it builds in each phase through the
// repack pipeline's builder, and the refusal of a target scope inside another one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/Operations/Archives.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Test/TempDir.h"
#include "OperationsRegistration.h"

namespace ArchiveScopeTests {
namespace {

using namespace Corvanta::Installer;
using Attributes = std::vector<const char*>;
using Strings = std::vector<std::string>;

// Tests how a <repack_into> element becomes a repack target. OpenRepackTarget asks the installed
// factory for a target in each phase and makes it current in the installer state until the scope
// closes. Here the factory is a fake that writes every target it builds into a journal, and the
// targets add their conflict check and release, so a test can compare the exact order of events. A
// count of live targets shows at the end of each test that all were released.
std::unique_ptr<OpenRepackTarget> Make(Attributes attributes, InstallerStatus* result = nullptr) {
  attributes.push_back(nullptr);
  FileOperation* made = nullptr;
  InstallerStatus status = OpenRepackTarget::Create(&made, attributes.data());
  if (result) *result = status;
  // The cast relies on Create making this very type. The caller owns the object even if an
  // attribute was refused.
  return std::unique_ptr<OpenRepackTarget>(static_cast<OpenRepackTarget*>(made));
}

// A target that notes what it was built with and its release in the journal.
class FakeTarget : public RepackTarget {
 public:
  FakeTarget(Strings& journal, std::string name, const ConflictResolution& conflict, UninstallInfo* uninstall)
      : RepackTarget(conflict, uninstall), journal_(journal), name_(std::move(name)) {
    ++live;
  }
  // Goes up in the constructor and down in the destructor. TearDown expects zero, which a
  // forgotten release would break.
  static inline int live = 0;
  // The answer of the next target check. It is static because a test has to choose it before the
  // operation builds the target; SetUp puts it back to OK.
  static inline InstallerStatus conflictCheck;

  bool IsWholeFileTarget() override { return true; }
  InstallerStatus ConflictCheck(const char*) override { return InstallerStatus::OK; }
  InstallerStatus ConflictCheckTarget() override {
    journal_.push_back(name_ + ".ConflictCheckTarget");
    return conflictCheck;
  }
  OpenResult Open(const char*, const char*, uint32_t, const char*, uint32_t) override { return {}; }
  InstallerStatus Write(ArchiveFileHandle*, const void*, uint32_t, int64_t) override { return InstallerStatus::OK; }
  InstallerStatus Close(ArchiveFileHandle*) override { return InstallerStatus::OK; }
  InstallerStatus Discard(ArchiveFileHandle*) override { return InstallerStatus::OK; }
  InstallerStatus Preflight(const char*) override { return InstallerStatus::OK; }
  InstallerStatus Postflight(const char*) override { return InstallerStatus::OK; }
  // The target deletes itself, and its destructor is protected, so outside code cannot delete it
  // directly. The journal entry has to come first because it uses a member.
  InstallerStatus ReleaseTarget() override {
    journal_.push_back(name_ + ".Release");
    delete this;
    return InstallerStatus::OK;
  }
  float GetDurationFactor() override { return 1.0f; }
  float GetDiskSpaceFactor() override { return 1.0f; }

 protected:
  ~FakeTarget() override { --live; }

 private:
  Strings& journal_;
  std::string name_;
};

// Builds a FakeTarget for every request and names it after the call and its arguments, such as
// "vrk(a.vrk,0,)" for version 0 and empty options. The last uninstall rule and conflict rule are
// kept for the tests.
class FakeTargetFactory : public RepackTargetFactory {
 public:
  explicit FakeTargetFactory(Strings& journal) : journal_(journal) {}
  RepackTarget* CreateVRKTarget(const char* archivePath, int32_t version, const RepackTarget::ConflictResolution& conflict,
                                UninstallInfo* uninstall, const char* options) override {
    return Made("vrk(" + std::string(archivePath) + "," + std::to_string(version) + "," + options + ")", conflict,
                uninstall);
  }
  RepackTarget* CreateFileTarget(const RepackTarget::ConflictResolution& conflict, UninstallInfo* uninstall,
                                 const char* options) override {
    return Made("file(" + std::string(options) + ")", conflict, uninstall);
  }
  RepackTarget* CreateForkTarget(const RepackTarget::ConflictResolution& conflict, UninstallInfo* uninstall,
                                 const char* options) override {
    return Made("fork(" + std::string(options) + ")", conflict, uninstall);
  }

  // Kept as a pointer so that a test can compare addresses and see that the element's own rule was
  // handed over, not a copy.
  UninstallInfo* lastUninstall = nullptr;
  RepackTarget::ConflictResolution lastConflict;

 private:
  // The three creators meet here, so each target leaves its name in the journal before it exists.
  // The caller takes over the new target and has to end it with ReleaseTarget.
  RepackTarget* Made(const std::string& name, const RepackTarget::ConflictResolution& conflict,
                     UninstallInfo* uninstall) {
    journal_.push_back(name);
    lastUninstall = uninstall;
    lastConflict = conflict;
    return new FakeTarget(journal_, name, conflict, uninstall);
  }
  Strings& journal_;
};

// Installs the fake factory and starts each test without open scopes. The backup path is state the
// operations set, so it is cleared as well.
class RepackTargetScopeTest : public Corvanta::Test::TempDirTest {
 protected:
  void SetUp() override {
    InstallerLocalization.Set("ContactTechSupport", "Call support.");
    SetRepackTargetFactory(&factory);
    GetInstallerState().CloseAllScopes();
    FakeTarget::conflictCheck = InstallerStatus::OK;
  }
  void TearDown() override {
    // Closing the scopes releases a target that is still current, which has to happen before the
    // count of live targets is checked below.
    GetInstallerState().CloseAllScopes();
    GetInstallerState().writeCacheBackupPath.clear();
    SetRepackTargetFactory(nullptr);
    ConflictManager::Get().Reset();
    InstallerLocalization.ResetToDefaults();
    EXPECT_EQ(FakeTarget::live, 0);
  }

  // Declared before the factory, which keeps a reference to it; members are destroyed in reverse,
  // so the journal outlives the factory.
  Strings journal;
  FakeTargetFactory factory{journal};
};

// Checks the defaults and the values each attribute leaves behind, also after an error. A later
// type overwrites an earlier one, but a refused one does not: "file" followed by "VRK" reports the
// error and stays at file.
TEST_F(RepackTargetScopeTest, CreateAppliesTheTableWithItsDefaults) {
  struct Case {
    const char* name;
    Attributes attributes;
    int32_t type;
    int32_t strategy;
    int32_t uninstall;
    int32_t size;
    bool estimate;
    int32_t version;
    const char* message;  // "": SUCCESS
  } cases[] = {
      {"defaults", {}, OpenRepackTarget::kTypeNone, ConflictResolution::warn, UninstallInfo::normal, -1, false, 0, ""},
      {"every type by name", {"type", "fork", "type", "migratevrk"}, OpenRepackTarget::kTypeMigrateVRK, 0, 0, -1, false,
       0, ""},
      {"a type in another case", {"type", "file", "type", "VRK"}, OpenRepackTarget::kTypeFile, 0, 0, -1, false, 0,
       "Unrecognized repack type \"VRK\". Call support. (OpenRepackTarget::SetRepackType)"},
      {"conflict and uninstall", {"conflict", "replace/why", "uninstall", "defer"}, 0, ConflictResolution::replace,
       UninstallInfo::defer, -1, false, 0, ""},
      {"an estimated size", {"size", "1234?"}, 0, 0, 0, 1234, true, 0, ""},
      {"a size above 32 bits keeps its low bits", {"size", "4294967297"}, 0, 0, 0, 1, false, 0, ""},
      {"vrkversion and vrkcopy", {"vrkversion", "3", "vrkcopy", "old.vrk"}, 0, 0, 0, -1, false, 3, ""},
      {"an unknown attribute", {"container", "a.vrk", "path", "b"}, 0, 0, 0, -1, false, 0,
       "Unrecognized attribute \"path\". (AttributeParser::Parse)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerStatus result;
    std::unique_ptr<OpenRepackTarget> operation = Make(c.attributes, &result);
    ASSERT_TRUE(operation);
    EXPECT_EQ(result.message, c.message);
    EXPECT_EQ(result.level, *c.message ? InstallerStatus::kError : InstallerStatus::kSuccess);
    EXPECT_EQ(operation->GetType(), c.type);
    EXPECT_EQ(operation->GetConflict().strategy, c.strategy);
    EXPECT_EQ(operation->GetUninstall().type, c.uninstall);
    // The size is held in 32 bits, so 4294967297, which is 2^32 + 1, comes out as 1. Without the
    // attribute it is -1, which tells a missing size from a size of 0.
    EXPECT_EQ(operation->GetSize(), c.size);
    // A question mark after the digits marks the size as an estimate: "1234?" gives 1234 and true.
    EXPECT_EQ(operation->IsSizeEstimate(), c.estimate);
    EXPECT_EQ(operation->GetVRKVersion(), c.version);
  }
}

// A streaming type is a warning without a size and an error with one. Validation works on the
// element alone, so no factory call is involved, and the messages show the container with forward
// slashes.
TEST_F(RepackTargetScopeTest, ValidateRefusesWhatCannotBeBuilt) {
  struct Case {
    const char* name;
    Attributes attributes;
    int32_t level;
    std::string message;
  } cases[] = {
      {"no type", {"container", "a.vrk"}, InstallerStatus::kError,
       "Repack type left unspecified. Call support. (OpenRepackTarget::Validate)"},
      {"streaming without a size", {"type", "streamvrk", "container", "Data\\a.vrk"}, InstallerStatus::kWarning,
       "No size was given for \"Data/a.vrk\". (OpenRepackTarget::Validate)"},
      {"streaming with a size", {"type", "migratevrk", "container", "Data\\a.vrk", "size", "10"},
       InstallerStatus::kError,
       "Stream tag for \"Data/a.vrk\" encountered and Installer is not streaming ready. (OpenRepackTarget::Validate)"},
      {"a folder's uninstall rule", {"type", "file", "uninstall", "recursive"}, InstallerStatus::kError,
       UninstallInfo{UninstallInfo::recursive, ""}.ValidateForFile().message},
      {"a file", {"type", "file"}, InstallerStatus::kSuccess, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For the uninstall rule the expected text comes from ValidateForFile itself, so the test
    // requires the message to be passed on unchanged.
    InstallerStatus result = Make(c.attributes)->Validate();
    EXPECT_EQ(result.level, c.level);
    EXPECT_EQ(result.message, c.message);
  }
}

// Each phase after validation builds a fresh target from the element; only the conflict phase
// asks it to check itself.
TEST_F(RepackTargetScopeTest, EachPhaseBuildsATargetOfTheType) {
  const std::string install = temp.MakeFolder("install") + "/";
  // The element writes the container with a backslash; the factory is expected to get the full
  // path with forward slashes.
  const std::string archive = install + "Data/a.vrk";
  struct Case {
    const char* name;
    Attributes attributes;
    // A pointer to a member function, so that one loop can call a different phase for each case.
    InstallerStatus (OpenRepackTarget::*phase)();
    const char* targetPath;
    std::string built;  // the factory's call; "": none
    std::string backup;
  } cases[] = {
      {"vrk in the install folder", {"type", "vrk", "container", "Data\\a.vrk", "vrkversion", "3", "options", "o/1"},
       &OpenRepackTarget::Execute, install.c_str(), "vrk(" + archive + ",3,o/1)", archive + ".writeCacheBackup"},
      {"vrk while sizes are calculated", {"type", "vrk", "container", "a.vrk"},
       &OpenRepackTarget::CalculateDiskSpaceAndInstallDuration, "", "vrk(a.vrk,0,)", ""},
      {"file ignores the container", {"type", "file", "container", "a.vrk", "options", "x"},
       &OpenRepackTarget::Preflight, install.c_str(), "file(x)", ""},
      {"fork", {"type", "fork"}, &OpenRepackTarget::Postflight, install.c_str(), "fork()", ""},
      {"the conflict phase checks the target", {"type", "fork"}, &OpenRepackTarget::ConflictCheck,
       install.c_str(), "fork()", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    InstallerState& state = GetInstallerState();
    // Empty while sizes are calculated, and then the container reaches the factory without a
    // folder in front: "vrk(a.vrk,0,)".
    state.targetPath = c.targetPath;
    std::unique_ptr<OpenRepackTarget> operation = Make(c.attributes);
    InstallerStatus result = ((*operation).*c.phase)();
    EXPECT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
    Strings expected = {c.built};
    // Execute, Preflight, Postflight and the size calculation leave one journal entry; the
    // conflict phase leaves a second one from the target's own check.
    if (c.phase == &OpenRepackTarget::ConflictCheck) expected.push_back(c.built + ".ConflictCheckTarget");
    EXPECT_EQ(journal, expected);
    EXPECT_NE(state.GetCurrentRepackTarget(), nullptr);
    // The target works with the uninstall rule inside the operation, so the operation has to live
    // at least as long as the target.
    EXPECT_EQ(factory.lastUninstall, &operation->GetUninstall());
    // Expected only for the vrk case in Execute, as the archive path with ".writeCacheBackup"
    // added; the other cases leave it empty.
    EXPECT_EQ(state.writeCacheBackupPath, c.backup);
    // Releases the target while the operation, and with it the uninstall rule it points to, still
    // exists; both go at the end of this round.
    state.CloseAllScopes();
    state.writeCacheBackupPath.clear();
  }
}

TEST_F(RepackTargetScopeTest, TheTargetsConflictCheckIsTheConflictPhasesResult) {
  // Set before the phase runs, because the target that gives this answer is built inside
  // ConflictCheck.
  FakeTarget::conflictCheck = InstallerStatus::MakeError("a.vrk is in the way");
  std::unique_ptr<OpenRepackTarget> operation = Make({"type", "vrk", "container", "a.vrk", "conflict", "replace/m"});
  EXPECT_EQ(operation->ConflictCheck().message, "a.vrk is in the way");
  // Shows that "replace/m" was split at the slash into strategy and message and reached the
  // factory in both parts.
  EXPECT_EQ(factory.lastConflict.strategy, ConflictResolution::replace);
  EXPECT_EQ(factory.lastConflict.message, "m");
}

// The streaming types and a missing type give the same error as an absent factory, in every phase
// tried. The first three cases keep the factory installed, so the empty journal proves that it was
// not even asked.
TEST_F(RepackTargetScopeTest, TypesWithoutATargetBuildNothing) {
  const char* const kUnable = "Unable to create a RepackTarget! Call support. (OpenRepackTarget::InternalExecute)";
  struct Case {
    const char* name;
    Attributes attributes;
    bool factoryInstalled;
  } cases[] = {
      {"no type", {}, true},
      {"streamvrk", {"type", "streamvrk", "size", "1"}, true},
      {"migratevrk", {"type", "migratevrk"}, true},
      {"no repack pipeline", {"type", "file"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Chosen anew for each case; a null factory stands for an installer without the repack
    // pipeline.
    SetRepackTargetFactory(c.factoryInstalled ? &factory : nullptr);
    std::unique_ptr<OpenRepackTarget> operation = Make(c.attributes);
    for (auto phase : {&OpenRepackTarget::CalculateDiskSpaceAndInstallDuration, &OpenRepackTarget::ConflictCheck,
                       &OpenRepackTarget::Execute}) {
      InstallerStatus result = ((*operation).*phase)();
      EXPECT_EQ(result.level, InstallerStatus::kError);
      EXPECT_EQ(result.message, kUnable);
    }
    // A failed phase must not leave a current target, or a later element would write into a scope
    // that never opened.
    EXPECT_EQ(GetInstallerState().GetCurrentRepackTarget(), nullptr);
    EXPECT_TRUE(journal.empty());
  }
}

// The container is a path of the file list: it stays in the target folder, and one that leads out
// of it stops the conflict check, before anything is made, with no target built.
TEST_F(RepackTargetScopeTest, AContainerThatLeadsOutsideTheTargetFolderIsRefused) {
  const std::string install = temp.MakeFolder("install") + "/";
  // The same folder without its final slash, to show that the refusal does not depend on the
  // target path ending in one.
  const std::string withoutSeparator = temp.Join("install");
  struct Case {
    const char* name;
    const char* targetPath;
    const char* container;
    bool refused;
  } cases[] = {
      {"above the target folder", install.c_str(), "..\\Evil.vrk", true},
      {"up through a folder", install.c_str(), "Data\\..\\..\\Evil.vrk", true},
      {"with slashes", install.c_str(), "Data/../../Evil.vrk", true},
      {"a target path without its separator", withoutSeparator.c_str(), "..\\Evil.vrk", true},
      {"down and up again, still inside", install.c_str(), "Data\\..\\Gravok.vrk", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    GetInstallerState().targetPath = c.targetPath;
    // Only the vrk type is tried here, since a file target ignores the container.
    std::unique_ptr<OpenRepackTarget> operation = Make({"type", "vrk", "container", c.container});
    const InstallerStatus result = operation->ConflictCheck();
    if (c.refused) {
      EXPECT_EQ(result.level, InstallerStatus::kError);
      // Looks for two fixed parts of the message instead of the whole, which leaves the test
      // independent of the wording around them.
      EXPECT_NE(result.message.find("leads outside the folder"), std::string::npos) << result.message;
      EXPECT_NE(result.message.find("(OpenRepackTarget::InternalExecute)"), std::string::npos) << result.message;
      // The refusal comes before the factory is called, so there is neither a built target nor a
      // check in the journal.
      EXPECT_TRUE(journal.empty());
      EXPECT_EQ(GetInstallerState().GetCurrentRepackTarget(), nullptr);
    } else {
      EXPECT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
      // The build and the target's own check. "Data\..\Gravok.vrk" goes down one folder and up
      // again, so it ends in the install folder and is accepted.
      EXPECT_EQ(journal.size(), 2u);
    }
    GetInstallerState().CloseAllScopes();
    GetInstallerState().writeCacheBackupPath.clear();
  }
}

TEST_F(RepackTargetScopeTest, TheScopeOpensNoProgressRange) {
  // Starts as true so that the false expected below must have been written by the call.
  bool started = true;
  Make({"type", "file"})->BeginProgress(&started);
  EXPECT_FALSE(started);
}

// Adds the real element registration to the fake factory, so that a parsed document builds its
// targets through the journal.
class RepackTargetScopeFileList : public RepackTargetScopeTest {
 protected:
  void SetUp() override {
    RepackTargetScopeTest::SetUp();
    RegisterArchiveOperations();
  }
  void TearDown() override {
    // The list and the engine go first; the base TearDown then closes the scopes, removes the
    // factory and counts the targets.
    list.Clear();
    GetInstallerEngine().ClearStatusQueue();
    GetInstallerEngine().Reset();
    RepackTargetScopeTest::TearDown();
  }

  FileOperationList list;
  std::vector<InstallerStatus> collected;
};

// An inner scope would leave the outer target current and unreleased, its archive never written
// back: it is refused, naming its line, and every target made is released.
TEST_F(RepackTargetScopeFileList, ANestedTargetScopeIsRefusedWithItsLine) {
  const std::string document =
      "<multipass_install>\n"
      "<repack_into type=\"file\" options=\"outer\">\n"
      "<nonfatal>\n"
      "  <repack_into type=\"fork\" options=\"inner\">\n"
      "  </repack_into>\n"
      "</nonfatal>\n"
      "</repack_into>\n"
      "</multipass_install>\n";
  ASSERT_EQ(FileListParser::LoadFromMemory(document.data(), document.size(), list).level, InstallerStatus::kSuccess);
  const std::string refused =
      "The <repack_into> on line 4 of the installer file list lies inside another <repack_into>. Call support. "
      "(OpenRepackTarget::InternalExecute)";

  // Validation passes because nesting is discovered when a scope is opened, not when the element
  // is checked alone.
  ASSERT_TRUE(list.Validate(collected));
  // Before the install changes anything.
  EXPECT_FALSE(list.CalculateDiskSpaceAndInstallDurations(collected));
  // Just the refusal, reported once.
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].message, refused);
  // The inner target was never built, as there is no "fork(inner)" entry, and the outer one was
  // released although the phase stopped.
  EXPECT_EQ(journal, (Strings{"file(outer)", "file(outer).Release"}));

  // Where a non-fatal block lets it pass, the outer target is still released once.
  journal.clear();
  // Without this the refusal from the size phase would be reported as a failure by the loop below.
  collected.clear();
  GetInstallerEngine().Reset();  // the stopped phase asked the engine to stop
  // In this phase the non-fatal block absorbs the refusal and the list runs to its end, so the
  // inner closing element also runs and must not release the outer target early or twice.
  EXPECT_TRUE(list.Execute(collected));
  for (const InstallerStatus& status : collected) ADD_FAILURE() << status.message;
  EXPECT_EQ(journal, (Strings{"file(outer)", "file(outer).Release"}));
  EXPECT_EQ(FakeTarget::live, 0);
}

}  // namespace
}  // namespace ArchiveScopeTests
