/*
 * Drives InstallerState through its archive stacks, its reuse and patch lists, its repack target,
 * its launch program and its byte counter. A push stamps an entry with nextArchivePriority, and
 * the top of the stacks is chosen by that stamp, so tests set the counter first to decide what a
 * pop takes. Real archives show whether a handle was closed, while made-up numbers serve where
 * just the order of entries matters. CloseAllScopes ends a phase and Reset clears more, and the
 * tests pin down what survives each. The last tests run several threads against one state.
 */
#include "Corvanta/Installer/State/InstallerState.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/RepackTarget.h"
#include "Corvanta/Installer/State/Test/RecordingRepackTarget.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

namespace Pack = Corvanta::ArchiveTools::VrkPack;

// A handle that no archive ever gets: its close fails.
constexpr ArchiveHandle kNoSuchArchive = 0x7777777777ull;

// The library can name an archive only while its handle is open, so a failed query counts as
// closed.
bool IsOpen(ArchiveHandle archive) {
  char name[1024];
  return SFileQueryArchiveName(archive, name, sizeof name);
}

// Reduces the entries to their handles, so that a list can be compared in content and order at
// once.
std::vector<ArchiveHandle> Handles(const std::vector<const ArchiveStackEntry*>& list) {
  std::vector<ArchiveHandle> handles;
  for (const ArchiveStackEntry* entry : list) handles.push_back(entry->handle);
  return handles;
}

// The state is a member of the derived fixture and is destroyed before the base class, so archives
// it still holds are closed before the temporary directory goes.
class InstallerStateTest : public Test::TempDirTest {
 protected:
  // The texts are global and some tests replace them; without the reset they would leak into later
  // tests.
  void TearDown() override { InstallerLocalization.ResetToDefaults(); }

  // An archive of one file, written, closed and opened again for reading: its close writes nothing.
  ArchiveHandle ReadArchive(const std::string& name) {
    // WrittenArchive returns just the path and leaves the open handle in pending_, which the close
    // below needs.
    std::string path = WrittenArchive(name);
    std::string error;
    EXPECT_TRUE(Pack::CloseArchive(pending_, path, &error)) << error;
    ArchiveHandle archive = 0;
    EXPECT_TRUE(Pack::OpenArchive(path, &archive, &error)) << error;
    return archive;
  }
  // An archive being written: its close writes the tables, so a failing disk makes it fail.
  ArchiveHandle WriteArchive(const std::string& name) { return pending_ = OpenWritten(name); }

  InstallerState state;

 private:
  ArchiveHandle OpenWritten(const std::string& name) {
    std::string error;
    ArchiveHandle archive = 0;
    EXPECT_TRUE(Pack::CreateArchive(temp.Join(name), {}, &archive, &error)) << error;
    const uint8_t data[] = "entry";
    EXPECT_TRUE(Pack::AddBytes(archive, "Data\\entry.txt", data, sizeof data, {}, &error)) << error;
    return archive;
  }
  std::string WrittenArchive(const std::string& name) {
    pending_ = OpenWritten(name);
    return temp.Join(name);
  }
  // Handle of the archive opened last for writing. It is not closed on destruction: ReadArchive
  // closes it, and after WriteArchive that is up to the caller.
  ArchiveHandle pending_ = 0;
};

TEST_F(InstallerStateTest, FreshStateHasItsInitialValues) {
  // 20 * 1024 * 1024.
  EXPECT_EQ(state.jobSizeLimit, 20971520u);
  EXPECT_EQ(state.nextArchivePriority, 6000);
  EXPECT_EQ(state.GetTopArchiveChannel(), -1);
  EXPECT_EQ(state.GetCurrentArchive(), nullptr);
  EXPECT_EQ(state.GetCurrentRepackTarget(), nullptr);
  EXPECT_FALSE(state.IsInNonfatal());
  EXPECT_EQ(state.GetConsumedDiskSpace(), 0u);
}

// Each push takes its stamp from the counter, set by hand here to force ties and gaps. With 6001
// on channels 5 and 2 the lower channel 2 wins, although 5 was pushed first; the case with
// channels 7 and 0 shows that the result does not hang on the order of pushes.
TEST_F(InstallerStateTest, TopChannelHasTheLargestStampAndTheLowestChannelWinsTies) {
  struct Push {
    int32_t channel;
    int32_t priority;
  };
  struct Case {
    const char* name;
    std::vector<Push> pushes;
    int32_t top;
    // Unsigned, unlike the priority that is pushed: -5 becomes 2^32 - 5 = 0xFFFFFFFB and so beats
    // 6001.
    uint32_t topStamp;
  } cases[] = {
      {"nothing pushed", {}, -1, 0},
      {"tie of channels 5 and 2", {{5, 6001}, {2, 6001}}, 2, 6001},
      {"larger stamp on channel 5", {{2, 6001}, {5, 6002}}, 5, 6002},
      {"tie with channel 0 pushed last", {{7, 6003}, {0, 6003}}, 0, 6003},
      // Stamps compare unsigned: a negative counter is a very large stamp.
      {"stamp with the top bit set", {{1, -5}, {6, 6001}}, 1, 0xFFFFFFFB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallerState fresh;
    for (const Push& push : c.pushes) {
      // Must come before the push, which reads it.
      fresh.nextArchivePriority = push.priority;
      fresh.PushArchive(push.channel, 0);
    }
    EXPECT_EQ(fresh.GetTopArchiveChannel(), c.top);
    const ArchiveStackEntry* current = fresh.GetCurrentArchive();
    // There is a current archive exactly when some channel has an entry.
    EXPECT_EQ(current != nullptr, c.top >= 0);
    if (current) {
      EXPECT_EQ(current->stamp, c.topStamp);
    }
  }
}

TEST_F(InstallerStateTest, PopTakesTheTopOfAllStacksAndEmptyStacksAreUnbalanced) {
  state.nextArchivePriority = 6001;
  state.PushArchive(4, 0);
  // The larger stamp puts channel 1 on top although its number is lower, so the first pop takes it
  // and leaves channel 4.
  state.nextArchivePriority = 6002;
  state.PushArchive(1, 0);
  // An entry without an archive pops with success: a close of handle 0 would fail.
  InstallerStatus popped = state.PopArchive();
  EXPECT_EQ(popped.level, InstallerStatus::kSuccess) << popped.message;
  EXPECT_EQ(state.GetTopArchiveChannel(), 4);
  EXPECT_EQ(state.PopArchive().level, InstallerStatus::kSuccess);

  // Both entries are gone, so this pop has nothing to take: it reports an error and the state
  // stays empty.
  InstallerStatus unbalanced = state.PopArchive();
  EXPECT_EQ(unbalanced.level, InstallerStatus::kError);
  EXPECT_EQ(unbalanced.message, "Archive stack is unbalanced. (InstallerState::PopArchive)");
  EXPECT_EQ(state.GetTopArchiveChannel(), -1);
}

TEST_F(InstallerStateTest, PopClosesTheArchiveAndReportsAFailedCloseWithItsName) {
  // Known texts make the message predictable: the first supplies the error number and archive
  // name, the second the sentence after them.
  InstallerLocalization.Set("Error%dClosing%s", "Error %d closing %s.");
  InstallerLocalization.Set("ContactTechSupport", "Contact support.");
  ArchiveHandle archive = ReadArchive("Pushed.vrk");
  // Pushed first and therefore popped last on the same channel: the good archive closes before the
  // failing one is reached.
  state.PushArchive(0, kNoSuchArchive);
  state.PushArchive(0, archive);
  EXPECT_EQ(state.PopArchive().level, InstallerStatus::kSuccess);
  EXPECT_FALSE(IsOpen(archive));

  InstallerStatus failed = state.PopArchive();
  EXPECT_EQ(failed.level, InstallerStatus::kError);
  // The error number comes from the library, so the message is matched in two parts around it. The
  // name is <unknown> because this handle belongs to no archive.
  EXPECT_EQ(failed.message.find("Error "), 0u) << failed.message;
  EXPECT_NE(failed.message.find(" closing <unknown>. Contact support. (InstallerState::PopArchive)"),
            std::string::npos)
      << failed.message;
  EXPECT_EQ(state.GetTopArchiveChannel(), -1);  // gone whatever the close said
}

// The pushes and adds are mixed on purpose: the order of the groups must not depend on the order
// of the calls, while inside a group the older entry comes first.
TEST_F(InstallerStateTest, ArchiveListHoldsReuseThenPatchThenTheChannelOldestFirst) {
  state.PushArchive(3, 31);
  state.AddPatchArchive(21);
  state.AddReuseArchive(11);
  state.PushArchive(4, 41);
  state.PushArchive(3, 32);
  state.AddReuseArchive(12);
  EXPECT_EQ(Handles(state.GetArchiveList(3)), (std::vector<ArchiveHandle>{11, 12, 21, 31, 32}));
  // Reuse and patch entries carry fixed stamps instead of one from the counter. Index 2 is the
  // first patch entry, after the two reuse entries.
  EXPECT_EQ(state.GetArchiveList(3)[0]->stamp, kReuseArchiveStamp);
  EXPECT_EQ(state.GetArchiveList(3)[2]->stamp, kPatchArchiveStamp);
  EXPECT_EQ(Handles(state.GetArchiveList(4)), (std::vector<ArchiveHandle>{11, 12, 21, 41}));
  // A channel without pushes still sees the shared reuse and patch archives.
  EXPECT_EQ(Handles(state.GetArchiveList(0)), (std::vector<ArchiveHandle>{11, 12, 21}));
  state.CloseAllScopes();  // handles of this test are no archives: their closes fail harmlessly
}

// Each change of a list the cached list holds shows in the next call; a push elsewhere leaves it
// as it is.
TEST_F(InstallerStateTest, CachedArchiveListFollowsEveryChangeOfItsLists) {
  // Asked for before anything is pushed, so an empty list is cached first and the later calls have
  // to notice each change.
  const std::vector<const ArchiveStackEntry*>& list = state.GetArchiveList(3);
  state.PushArchive(3, 31);
  // The same vector is refilled in place, so a caller's reference stays valid but its content
  // changes with a later call.
  EXPECT_EQ(&state.GetArchiveList(3), &list);
  EXPECT_EQ(Handles(state.GetArchiveList(3)), (std::vector<ArchiveHandle>{31}));
  EXPECT_EQ(Handles(state.GetArchiveList(3)), (std::vector<ArchiveHandle>{31}));  // twice, unchanged

  state.PushArchive(4, 41);
  EXPECT_EQ(Handles(state.GetArchiveList(3)), (std::vector<ArchiveHandle>{31}));
  // Growing the stack moves its entries: the list must point at the new ones.
  for (ArchiveHandle h = 32; h < 64; ++h) state.PushArchive(3, h);
  // Handle 31 and the 32 handles from 32 to 63.
  EXPECT_EQ(state.GetArchiveList(3).size(), 33u);
  EXPECT_EQ(state.GetArchiveList(3).back()->handle, 63u);

  state.AddReuseArchive(11);
  EXPECT_EQ(state.GetArchiveList(3).front()->handle, 11u);
  state.AddPatchArchive(21);
  // Index 1, right after the single reuse entry.
  EXPECT_EQ(state.GetArchiveList(3)[1]->handle, 21u);

  // Larger than the stamps pushed so far, so the pop below takes handle 42 from channel 4 and not
  // an entry of channel 3.
  state.nextArchivePriority = 7000;
  state.PushArchive(4, 42);
  (void)state.PopArchive();  // channel 4: not in the list of channel 3
  EXPECT_EQ(state.GetArchiveList(3).back()->handle, 63u);
  // Above 7000 again, so now channel 3 is on top and the next pop shortens the very list that is
  // cached.
  state.nextArchivePriority = 8000;
  state.PushArchive(3, 64);
  EXPECT_EQ(state.GetArchiveList(3).back()->handle, 64u);
  (void)state.PopArchive();
  EXPECT_EQ(state.GetArchiveList(3).back()->handle, 63u);
  // Asking for another channel has to rebuild the list. Handle 42 was popped, so 41 is the one
  // entry left of channel 4.
  EXPECT_EQ(Handles(state.GetArchiveList(4)), (std::vector<ArchiveHandle>{11, 21, 41}));
  state.CloseAllScopes();
  // Closing the scopes empties the channels, but the reuse and patch entries stay until they are
  // cleared.
  EXPECT_EQ(Handles(state.GetArchiveList(4)), (std::vector<ArchiveHandle>{11, 21}));
  (void)state.ClearReuseArchives();
  (void)state.ClearPatchArchives();
  EXPECT_TRUE(state.GetArchiveList(4).empty());
}

// Clearing works from the newest entry back. The third archive closes, the second fails and is
// dropped all the same, and the first is not touched until the next call.
TEST_F(InstallerStateTest, ClearingStopsAtTheFirstFailedCloseAndKeepsTheEntriesBeforeIt) {
  InstallerLocalization.Set("Error%dClosing%s", "Error %d closing %s.");
  InstallerLocalization.Set("ContactTechSupport", "Contact support.");
  for (bool reuse : {true, false}) {
    SCOPED_TRACE(reuse ? "reuse archives" : "patch archives");
    // Both passes share one temporary directory, so their files need different names.
    const char* suffix = reuse ? "1" : "2";
    ArchiveHandle first = ReadArchive(std::string("First") + suffix + ".vrk");
    // Opened for writing because its close has to write, which the injected faults can make fail.
    // The other two are read only and close despite the faults.
    ArchiveHandle second = WriteArchive(std::string("Second") + suffix + ".vrk");
    ArchiveHandle third = ReadArchive(std::string("Third") + suffix + ".vrk");
    auto add = [&](ArchiveHandle h) { reuse ? state.AddReuseArchive(h) : state.AddPatchArchive(h); };
    auto clear = [&] { return reuse ? state.ClearReuseArchives() : state.ClearPatchArchives(); };
    add(first);
    add(second);
    add(third);

    // Declared outside the block so that the status outlives the faults.
    InstallerStatus failed;
    {
      // The faults last until the end of this block; the second clear further down has to run
      // without them.
      Corvanta::Test::FaultInjection faults;
      // Fails from the first write on, and the next line does the same for flushes, so the close
      // cannot succeed by either way.
      faults.FailFrom(Corvanta::Test::FileFault::kWrite, 1);
      faults.FailFrom(Corvanta::Test::FileFault::kFlush, 1);
      failed = clear();
    }
    EXPECT_EQ(failed.level, InstallerStatus::kError);
    // The message names the file whose close failed and the method that was called, which differs
    // between the two passes.
    std::string expectedEnd = " closing " + temp.Join(std::string("Second") + suffix + ".vrk") +
                              ". Contact support. (InstallerState::" +
                              (reuse ? "ClearReuseArchives" : "ClearPatchArchives") + ")";
    EXPECT_NE(failed.message.find(expectedEnd), std::string::npos) << failed.message;
    EXPECT_FALSE(IsOpen(third));
    EXPECT_TRUE(IsOpen(first));
    // The failed entry is gone from the list too, so a repeated clear does not try the same handle
    // again.
    EXPECT_EQ(Handles(state.GetArchiveList(0)), std::vector<ArchiveHandle>{first});
    // In the first pass the first reuse archive is still held. In the second the reuse list was
    // already emptied by the pass before, and only the patch list has an entry.
    EXPECT_EQ(state.HasReuseArchives(), reuse);

    // Clearing can be called again after a failure and goes on with what is left.
    EXPECT_EQ(clear().level, InstallerStatus::kSuccess);
    EXPECT_FALSE(IsOpen(first));
    EXPECT_TRUE(state.GetArchiveList(0).empty());
    if (IsOpen(second)) SFileAbortArchive(second);  // what the library still holds of it
  }
}

TEST_F(InstallerStateTest, ReleasingTheTargetForgetsItAndPassesItsStatusOn) {
  // The count lives outside the target, so it can be read after the state has let go of the
  // target.
  int releases = 0;
  // The target is made to fail its release, which shows that the state forgets it even then and
  // returns the status unchanged.
  state.SetCurrentRepackTarget(new Corvanta::Test::RecordingRepackTarget(&releases, InstallerStatus::MakeError("flush failed")));
  InstallerStatus released = state.ReleaseRepackTarget();
  EXPECT_EQ(released.message, "flush failed");
  EXPECT_EQ(state.GetCurrentRepackTarget(), nullptr);
  EXPECT_EQ(releases, 1);
}

// Fills the state with values that differ from the fresh ones, then checks two steps: what the end
// of a phase drops, and what is left for Reset.
TEST_F(InstallerStateTest, CloseAllScopesEndsThePhaseAndKeepsWhatOutlivesIt) {
  int releases = 0;
  ArchiveHandle pushed = ReadArchive("Scope.vrk");
  ArchiveHandle reused = ReadArchive("Reuse.vrk");
  state.PushArchive(2, 0);
  // Gives the archive on channel 6 a larger stamp than the empty entry on channel 2, and moves the
  // counter off 6000 so that its return to that value is visible.
  state.nextArchivePriority = 6005;
  state.PushArchive(6, pushed);
  state.AddReuseArchive(reused);
  state.SetCurrentRepackTarget(new Corvanta::Test::RecordingRepackTarget(&releases, InstallerStatus::OK));
  state.SetCurrentDisc({"Gravok II Disc 2", "Disc 2", "Disc2.id"});
  state.sourcePath = "\\media\\disc\\";
  state.basePath = "Data\\";
  state.targetPath = "\\opt\\Gravok II\\";
  state.passNumber = 3;
  state.installFolder = "\\opt\\Gravok II\\";
  state.uninstallRegistryKey = "\\opt\\Gravok II\\Uninstall\\";
  state.writeCacheBackupPath = "/opt/Gravok II/Data.vrk.writeCacheBackup";
  state.uninstallLines = {"line"};
  state.EnterNonfatal();
  state.AddConsumedDiskSpace(8192);

  state.CloseAllScopes();
  EXPECT_EQ(state.GetTopArchiveChannel(), -1);
  EXPECT_FALSE(IsOpen(pushed));
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(state.GetCurrentRepackTarget(), nullptr);
  EXPECT_EQ(state.GetCurrentDisc().name, "");
  EXPECT_EQ(state.GetCurrentDisc().title, "");
  EXPECT_EQ(state.GetCurrentDisc().file, "");
  // The joined string is empty only if all three paths are.
  EXPECT_EQ(state.sourcePath + state.basePath + state.targetPath, "");
  EXPECT_EQ(state.nextArchivePriority, 6000);
  EXPECT_EQ(state.passNumber, 0);
  EXPECT_EQ(state.installFolder, "\\opt\\Gravok II\\");
  EXPECT_EQ(state.uninstallRegistryKey, "\\opt\\Gravok II\\Uninstall\\");
  EXPECT_EQ(state.writeCacheBackupPath, "/opt/Gravok II/Data.vrk.writeCacheBackup");
  // Reuse archives outlast the phase and stay open, as do the consumed space, the nonfatal mode
  // and the uninstall lines. Code that needs them gone must call Reset.
  EXPECT_TRUE(IsOpen(reused));
  EXPECT_TRUE(state.HasReuseArchives());
  EXPECT_EQ(state.GetConsumedDiskSpace(), 8192u);
  EXPECT_TRUE(state.IsInNonfatal());
  EXPECT_EQ(state.uninstallLines.size(), 1u);

  state.Reset();
  EXPECT_FALSE(IsOpen(reused));
  EXPECT_FALSE(state.HasReuseArchives());
  EXPECT_EQ(state.GetConsumedDiskSpace(), 0u);
  EXPECT_FALSE(state.IsInNonfatal());
  EXPECT_TRUE(state.uninstallLines.empty());
  // The install folder survives even Reset, so a new run that needs another folder has to set it.
  EXPECT_EQ(state.installFolder, "\\opt\\Gravok II\\");
}

TEST_F(InstallerStateTest, DestroyedStateClosesWhatItHolds) {
  ArchiveHandle pushed = ReadArchive("Pushed.vrk");
  ArchiveHandle patch = ReadArchive("Patch.vrk");
  {
    // A local state instead of the fixture's, so that its destructor runs inside the test and its
    // effect can be checked.
    InstallerState scoped;
    scoped.PushArchive(0, pushed);
    scoped.AddPatchArchive(patch);
  }
  EXPECT_FALSE(IsOpen(pushed));
  EXPECT_FALSE(IsOpen(patch));
}

// Backslashes are stored as slashes, and the process name gets ".patch" before the last extension
// of the file name, or at its end if there is none. Run.tar.gz becomes Run.tar.patch.gz.
TEST_F(InstallerStateTest, LaunchOnShutdownNamesTheProcessWithPatchBeforeTheExtension) {
  struct Case {
    const char* program;  // null: none
    const char* stored;
    const char* process;
  } cases[] = {
      {"Games\\Run.app", "Games/Run.app", "Games/Run.patch.app"},
      {"Tools\\run", "Tools/run", "Tools/run.patch"},
      {"/Applications/Game/Game.app", "/Applications/Game/Game.app", "/Applications/Game/Game.patch.app"},
      {"Game.v2\\run", "Game.v2/run", "Game.v2/run.patch"},  // a dot in a folder is no extension
      {"Run.tar.gz", "Run.tar.gz", "Run.tar.patch.gz"},
      {nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program ? c.program : "none");
    // Leaves an older name behind, so that the null case proves that both the program and the
    // process name are cleared.
    state.SetLaunchOnShutdown("Earlier\\Program.app");
    state.SetLaunchOnShutdown(c.program);
    EXPECT_EQ(state.GetLaunchOnShutdownProgram(), c.stored);
    EXPECT_EQ(state.GetLaunchOnShutdownProcessName(), c.process);
  }
  // The last case set no program, yet the launch is still enabled: the switch does not follow from
  // the name.
  EXPECT_TRUE(state.IsLaunchOnShutdownEnabled());
}

// The repack targets add the space they consumed from the read, write and install threads.
TEST_F(InstallerStateTest, ConsumedSpaceAddedFromSeveralThreadsLosesNothing) {
  // Three threads with 500000 adds of 4096 bytes make 6144000000, which is more than 32 bits hold,
  // so a narrow counter would fail as well as one that loses updates.
  constexpr int kAdds = 500000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kAdds; ++i) state.AddConsumedDiskSpace(4096);
    });
  // The total is final only after every thread has ended.
  for (std::thread& thread : threads) thread.join();
  // The ull suffix makes the whole product 64 bits wide; in int it would overflow.
  EXPECT_EQ(state.GetConsumedDiskSpace(), 3ull * kAdds * 4096);
}

// The install thread pushes and pops scopes while the input lookup walks an archive list under the
// lock; the main thread sets the launch program while the install thread's end reads it.
TEST_F(InstallerStateTest, StacksAndLaunchNamesChangeOnlyUnderTheLock) {
  constexpr int kRounds = 20000;
  std::thread install([&] {
    for (int i = 0; i < kRounds; ++i) {
      // Handle 0 stands for no archive, so the pop has nothing to close and the rounds exercise
      // the stack alone.
      state.PushArchive(1, 0);
      (void)state.PopArchive();
      std::string name = state.GetLaunchOnShutdownProcessName();
      // Empty before the first set, afterwards one of the two complete names. Anything else would
      // be a name read in the middle of a change.
      EXPECT_TRUE(name.empty() || name == "Games/Run.patch.app" || name == "Tools/run.patch") << name;
    }
  });
  std::thread lookup([&] {
    for (int i = 0; i < kRounds; ++i) {
      // Held for the whole walk and not just the call: the list is a reference to pointers into
      // the stack, and a push or pop on the install thread changes both.
      Lock::ScopedLock hold(state.GetLock());
      const std::vector<const ArchiveStackEntry*>& list = state.GetArchiveList(1);
      // The list is empty or holds the one entry of the moment, and this test pushes no handle but
      // 0.
      for (const ArchiveStackEntry* entry : list) EXPECT_EQ(entry->handle, 0u);
    }
  });
  // Runs on the main thread beside the other two. The last round is 19999, an odd number, so
  // Games\Run.app is the program that remains.
  for (int i = 0; i < kRounds; ++i) state.SetLaunchOnShutdown(i % 2 ? "Games\\Run.app" : "Tools\\run");
  install.join();
  lookup.join();
  // Each push had its pop, so the stacks end empty.
  EXPECT_EQ(state.GetTopArchiveChannel(), -1);
  EXPECT_EQ(state.GetLaunchOnShutdownProgram(), "Games/Run.app");
}

}  // namespace
}  // namespace Corvanta::Installer
