// The end-tag operations: what each closes, in which phases, and what it leaves for the rollback.
#include "Corvanta/Installer/FileList/Closers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/FileList/Test/FakeOperation.h"
#include "Corvanta/Installer/State/RepackTarget.h"
#include "Corvanta/Installer/State/Test/RecordingRepackTarget.h"
#include "Corvanta/Test/TempDir.h"

namespace FileListTests {
namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;

// A handle that no archive ever gets: its close fails.
constexpr ArchiveHandle kNoSuchArchive = 0x7777777777ull;
// The last test only looks at whether this text is still in the state after the close; no file of
// that name is opened here.
constexpr const char* kBackup = "/opt/Gravok II/Data.vrk.writeCacheBackup";

// Asks the archive library for the handle's name and takes a successful answer as open. That shows
// whether the file itself was closed, independently of the scope stack.
bool IsOpen(ArchiveHandle archive) {
  char name[1024];
  return SFileQueryArchiveName(archive, name, sizeof name);
}

// The operations act on the one global InstallerState, so the tests set up scopes there, run a
// closer and read the state back through Scopes.
class ClosersTest : public PhaseTest {
 protected:
  void TearDown() override {
    // The state outlives a test, so a backup name left by a failed release would otherwise be seen
    // by the next one.
    GetInstallerState().writeCacheBackupPath.clear();
    PhaseTest::TearDown();
  }

  // A new archive being written; closing it writes its tables.
  ArchiveHandle NewArchive(const std::string& name) {
    std::string error;
    ArchiveHandle archive = 0;
    EXPECT_TRUE(Pack::CreateArchive(temp.Join(name), {}, &archive, &error)) << error;
    // As an array initialised from a literal it includes the terminating zero, so sizeof makes the
    // entry six bytes long.
    const uint8_t data[] = "entry";
    EXPECT_TRUE(Pack::AddBytes(archive, "Data\\entry.txt", data, sizeof data, {}, &error)) << error;
    return archive;
  }

  // An archive scope's opening as the archive operation does it: each one takes the next stamp.
  static void Push(int32_t channel, ArchiveHandle archive) {
    InstallerState& state = GetInstallerState();
    state.PushArchive(channel, archive);
    ++state.nextArchivePriority;
  }

  // The attributes name nothing the closers know, and creation must succeed all the same. The
  // caller owns the result: tests keep it in a unique_ptr or hand it to the list.
  static FileOperation* Make(FileOperationFactory create) {
    FileOperation* operation = nullptr;
    const char* const attributes[] = {"ignored", "value", nullptr};
    EXPECT_EQ(create(&operation, attributes).level, InstallerStatus::kSuccess);
    EXPECT_NE(operation, nullptr);
    return operation;
  }

  // The scopes open in the installer state: Archive, Source, Base, Target, Repack target.
  static std::string Scopes() {
    InstallerState& state = GetInstallerState();
    std::string open;
    // The stack entry is what counts, not its handle, so a placeholder pushed with handle 0 still
    // gives an "A".
    if (state.GetCurrentArchive()) open += "A";
    if (!state.sourcePath.empty()) open += "S";
    if (!state.basePath.empty()) open += "B";
    if (!state.targetPath.empty()) open += "T";
    if (state.GetCurrentRepackTarget()) open += "R";
    return open;
  }

  Corvanta::Test::TempDir temp;
};

// Runs each closer in each phase against a full set of scopes. CloseSourcePath, for example, has
// "x-xxxx": Validate leaves "ABTR", the disk space calculation leaves "ASBTR", and the four later
// phases leave "ABTR" again.
TEST_F(ClosersTest, EachClosesItsScopeInTheirPhasesOnly) {
  using Phase = InstallerStatus (*)(FileOperation&);
  // The order must match the columns of Case::acts, and the check for zeroed totals below relies
  // on the calculation being index 1.
  const Phase phases[] = {
      [](FileOperation& o) { return o.Validate(); },      [](FileOperation& o) { return o.CalculateDiskSpaceAndInstallDuration(); },
      [](FileOperation& o) { return o.ConflictCheck(); }, [](FileOperation& o) { return o.Preflight(); },
      [](FileOperation& o) { return o.Execute(); },       [](FileOperation& o) { return o.Postflight(); },
  };
  struct Case {
    const char* name;
    FileOperationFactory create;
    const char* acts;    // per phase in order: 'x' acts, '-' leaves every scope alone
    const char* closed;  // the scopes left after it acted
  } cases[] = {
      {"CloseArchive", CloseArchive::Create, "----x-", "SBTR"},
      {"CloseCD", CloseCD::Create, "----x-", "ABTR"},
      {"CloseBasePath", CloseBasePath::Create, "----x-", "ASTR"},
      {"CloseRepackTarget", CloseRepackTarget::Create, "-xxxxx", "ASBT"},
      {"CloseSourcePath", CloseSourcePath::Create, "x-xxxx", "ABTR"},
      {"CloseTargetPath", CloseTargetPath::Create, "x-xxxx", "ASBR"},
  };
  InstallerState& state = GetInstallerState();
  for (const Case& c : cases) {
    std::unique_ptr<FileOperation> operation(Make(c.create));
    ASSERT_TRUE(operation);
    // Compared for equality rather than masked, so a closer that gains a further flag fails here.
    EXPECT_EQ(operation->GetFlags(), uint32_t(FileOperation::kWaitForJobsBefore)) << c.name;
    for (int phase = 0; phase < 6; ++phase) {
      SCOPED_TRACE(std::string(c.name) + " in phase " + std::to_string(phase));
      // All scopes are opened again for each phase, so a result does not depend on the phase
      // before, although the operation object is reused.
      int releases = 0;
      Push(0, 0);
      state.sourcePath = "\\media\\disc\\";
      state.basePath = "Data\\";
      state.targetPath = "\\opt\\Gravok II\\";
      // The target keeps the address of the local counter, so it must not stay current beyond this
      // round of the loop.
      state.SetCurrentRepackTarget(new Corvanta::Test::RecordingRepackTarget(&releases, InstallerStatus::OK));
      // Starting values other than zero tell a phase that resets the totals from one that leaves
      // them alone.
      operation->SetWeight(5.0f);
      operation->SetDiskSpace(4096);

      EXPECT_EQ(phases[phase](*operation).level, InstallerStatus::kSuccess);
      const bool acts = c.acts[phase] == 'x';
      EXPECT_EQ(Scopes(), acts ? c.closed : "ASBTR");
      // One release is due exactly when the target is no longer current; closing any other scope
      // must not release it.
      EXPECT_EQ(releases, state.GetCurrentRepackTarget() ? 0 : 1);
      // Only the repack target's calculation has a say in the totals: it adds nothing.
      const bool zeroed = phase == 1 && std::string(c.name) == "CloseRepackTarget";
      EXPECT_EQ(operation->GetWeight(), zeroed ? 0.0f : 5.0f);
      EXPECT_EQ(operation->GetDiskSpace(), zeroed ? 0 : 4096);
      // Without this, the scopes the closer left open would pile up under those of the next phase.
      state.CloseAllScopes();
    }
  }
}

// Runs openings and closers through one list, with probes between the end tags recording what is
// still open at that point.
TEST_F(ClosersTest, ScopesCloseWhereTheirEndTagsStandInTheExecutedList) {
  const ArchiveHandle outer = NewArchive("outer.vrk");
  const ArchiveHandle inner = NewArchive("inner.vrk");
  InstallerState& state = GetInstallerState();
  std::vector<std::string> seen;
  // Writes the scope letters, then the archives whose handles are still open: "A outer inner"
  // means that an archive scope is current, no path is set and both files are open.
  auto probe = [&] {
    seen.push_back(Scopes() + (IsOpen(outer) ? " outer" : "") + (IsOpen(inner) ? " inner" : ""));
  };
  Add("source").During("Execute", [&] { state.sourcePath = "\\media\\install\\"; });
  Add("archive0").During("Execute", [&] { Push(0, outer); });
  Add("archive2").During("Execute", [&] { Push(2, inner); });
  Add("optional").During("Execute", [&] { Push(2, 0); });  // missing: a placeholder on the same channel
  // The source path is a single string and not a stack, so this overwrites the install path and
  // CloseCD has nothing to go back to.
  Add("disc").During("Execute", [&] { state.sourcePath = "\\media\\disc2\\"; });
  list.Add(Make(CloseCD::Create));
  Add("probe1").During("Execute", probe);
  list.Add(Make(CloseArchive::Create));
  Add("probe2").During("Execute", probe);
  list.Add(Make(CloseArchive::Create));
  Add("probe3").During("Execute", probe);
  list.Add(Make(CloseArchive::Create));
  Add("probe4").During("Execute", probe);
  // The path is already empty here; this close has to succeed as well for Execute to return true.
  list.Add(Make(CloseSourcePath::Create));

  EXPECT_TRUE(list.Execute(collected));
  EXPECT_TRUE(collected.empty());
  // </disc> empties the source path for the rest of the <source> scope too; the placeholder goes
  // first and closes nothing, then the channel-2 archive, then the channel-0 one.
  EXPECT_EQ(seen, (std::vector<std::string>{"A outer inner", "A outer inner", "A outer", ""}));
}

// The same operation runs three times: on an empty stack, with a handle on top that cannot be
// closed, and on the good archive below it.
TEST_F(ClosersTest, ArchiveStackErrorsAreReturned) {
  std::unique_ptr<FileOperation> close(Make(CloseArchive::Create));
  InstallerStatus unbalanced = close->Execute();
  EXPECT_EQ(unbalanced.level, InstallerStatus::kError);
  EXPECT_EQ(unbalanced.message, "Archive stack is unbalanced. (InstallerState::PopArchive)");

  // An archive that will not close is an error, and its entry is gone all the same.
  const ArchiveHandle outer = NewArchive("outer.vrk");
  Push(0, outer);
  // Pushed last so that it is on top and the next close meets it first.
  Push(1, kNoSuchArchive);
  InstallerStatus failed = close->Execute();
  EXPECT_EQ(failed.level, InstallerStatus::kError);
  EXPECT_NE(failed.message.find("(InstallerState::PopArchive)"), std::string::npos) << failed.message;
  // An assertion, because the next line dereferences the entry.
  ASSERT_NE(GetInstallerState().GetCurrentArchive(), nullptr);
  EXPECT_EQ(GetInstallerState().GetCurrentArchive()->handle, outer);
  EXPECT_EQ(close->Execute().level, InstallerStatus::kSuccess);
  EXPECT_FALSE(IsOpen(outer));
}

// CloseArchive is left out because it reports an error on an empty stack; these five treat a
// missing scope as nothing to do.
TEST_F(ClosersTest, ScopesThatNeverOpenedCloseWithSuccess) {
  const FileOperationFactory factories[] = {CloseCD::Create, CloseBasePath::Create, CloseRepackTarget::Create,
                                            CloseSourcePath::Create, CloseTargetPath::Create};
  for (FileOperationFactory create : factories) {
    std::unique_ptr<FileOperation> operation(Make(create));
    EXPECT_EQ(operation->Execute().level, InstallerStatus::kSuccess);
    EXPECT_EQ(Scopes(), "");
  }
}

// The target is dropped whatever its release answers, but the backup name is cleared only on
// success or a warning. After an error or a cancel it stays for the rollback. With no target there
// is nothing that can fail, so the name goes.
TEST_F(ClosersTest, TheBackupNameGoesOnlyWithASuccessfulRelease) {
  struct Case {
    const char* name;
    bool target;             // a target is current
    InstallerStatus answer;  // its release's result
    const char* backupLeft;
  } cases[] = {
      {"Released", true, InstallerStatus::OK, ""},
      {"ReleasedWithAWarning", true, Status(InstallerStatus::kWarning, "slow disk"), ""},
      {"ReleaseFailed", true, InstallerStatus::MakeError("verify failed"), kBackup},
      {"ReleaseCanceled", true, Status(InstallerStatus::kCancel, "stopped"), kBackup},
      {"NoTarget", false, InstallerStatus::OK, ""},
  };
  InstallerState& state = GetInstallerState();
  std::unique_ptr<FileOperation> close(Make(CloseRepackTarget::Create));
  // No cleanup is needed between cases: each ends without a current target, and the next sets the
  // backup name again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int releases = 0;
    if (c.target) state.SetCurrentRepackTarget(new Corvanta::Test::RecordingRepackTarget(&releases, c.answer));
    state.writeCacheBackupPath = kBackup;

    InstallerStatus result = close->Execute();
    // The closer passes on both level and message of the release unchanged, so a warning is still
    // a warning to the caller.
    EXPECT_EQ(result.level, c.answer.level);
    EXPECT_EQ(result.message, c.answer.message);
    EXPECT_EQ(releases, c.target ? 1 : 0);
    EXPECT_EQ(state.GetCurrentRepackTarget(), nullptr);
    EXPECT_EQ(state.writeCacheBackupPath, c.backupLeft);
  }
}

}  // namespace
}  // namespace FileListTests
