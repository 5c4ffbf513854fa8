#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "ConflictManager/CommitFixture.h"
#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/CommitJournal.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Platform/FinderInfo.h"
#include "Corvanta/Test/FaultInjection.h"

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;

class ConflictCommit : public CommitFixture {
 protected:
  static bool AnyAtLeast(const std::vector<InstallerStatus>& results, int32_t level) {
    for (const InstallerStatus& result : results)
      if (result.level >= level) return true;
    return false;
  }
};

TEST_F(ConflictCommit, AnInstallReplacesAndDeletesAndLeavesEverythingElse) {
  Register();
  mode_t mask = umask(022);
  Outcome outcome = Install();
  umask(mask);
  ASSERT_TRUE(outcome.committed);
  // A new folder is made like every folder, its grant flag set or not: nobody else may write in it.
  struct stat st;
  ASSERT_EQ(stat(temp.Join("install/newdir").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_FALSE(AnyAtLeast(outcome.results, InstallerStatus::kWarning)) << outcome.results.front().message;
  // No temporary and no trash name is left, the user's x.temp and x.Trash included.
  EXPECT_EQ(Differences(Take(), NewState()), "");
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(JournalPath()));
  // Past the point of no return a failure is only reported: the rollback leaves the new objects.
  ConflictManager::Get().UncreateAllObjects(outcome.results);
  Sweep();
  EXPECT_EQ(Differences(Take(), NewState()), "");
}

TEST_F(ConflictCommit, ARollbackBeforeTheCommitLeavesTheTreeAsItWas) {
  Register();
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(ConflictManager::Get().CreateAllObjects(results));
  EXPECT_NE(Differences(Take(), OldState()), "");  // the temporaries are there
  ConflictManager::Get().UncreateAllObjects(results);
  EXPECT_FALSE(AnyAtLeast(results, InstallerStatus::kWarning));
  EXPECT_EQ(Differences(Take(), OldState()), "");
  // Nothing is marked as made any more: a second rollback finds nothing to do.
  ConflictManager::Get().UncreateAllObjects(results);
  EXPECT_TRUE(results.empty());
}

// A file that another program holds for a moment is deleted at the next attempt.
TEST_F(ConflictCommit, RollbackDeletionsRetry) {
  Register();
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(ConflictManager::Get().CreateAllObjects(results));
  {
    FaultInjection faults;
    faults.FailNth(FileFault::kDelete, 1);
    faults.FailNth(FileFault::kRemoveDirectory, 1);
    ConflictManager::Get().UncreateAllObjects(results);
    EXPECT_EQ(faults.Injected(), 2u);
  }
  EXPECT_FALSE(AnyAtLeast(results, InstallerStatus::kWarning)) << results.front().message;
  EXPECT_EQ(Differences(Take(), OldState()), "");
}

// The old version of an optional file was moved aside and the new one cannot take its place:
// the old one goes back, and neither the deletion step nor the sweep touches it.
TEST_F(ConflictCommit, AnOptionalFileThatCannotTakeItsPlaceLeavesTheOldOne) {
  ConflictManager& manager = ConflictManager::Get();
  ASSERT_LT(manager.AddFile(1, Key("install/a.txt").c_str(), &UninstallInfo::kNormal, ConflictResolution::kReplace, true).level,
            InstallerStatus::kError);
  ASSERT_LT(manager.AddFile(1, Key("install/new.txt").c_str(), &UninstallInfo::kNormal, ConflictResolution::kReplace, false).level,
            InstallerStatus::kError);
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(manager.CreateAllObjects(results));
  // The temporary is lost before the commit (a full disk, another program).
  ASSERT_TRUE(File::Delete(PathToPosix(manager.GetPathAtPass(1, Key("install/a.txt").c_str())).c_str()));

  EXPECT_TRUE(manager.ResolveConflicts(results));
  manager.EndCommit(results);
  EXPECT_FALSE(AnyAtLeast(results, InstallerStatus::kError)) << results.front().message;
  Sweep();
  Snapshot expected = OldState();
  expected["install/new.txt"] = Take()["install/new.txt"];  // committed, empty
  EXPECT_EQ(Differences(Take(), expected), "");
}

// A deletion that fails keeps the journal: the sweep removes the trash names the install made,
// never the user's x.temp and x.Trash, and the next run deletes the rest of the old objects.
TEST_F(ConflictCommit, OldObjectsThatCouldNotBeDeletedAreLeftToTheSweepAndTheNextRun) {
  Register();
  Outcome outcome;
  {
    FaultInjection faults;
    faults.FailFrom(FileFault::kDelete, 1);
    faults.FailFrom(FileFault::kRemoveDirectory, 1);
    outcome = Install();
  }
  EXPECT_TRUE(outcome.committed);
  EXPECT_TRUE(AnyAtLeast(outcome.results, InstallerStatus::kError));
  EXPECT_TRUE(Corvanta::Test::TempDir::Exists(JournalPath()));
  Sweep();
  Snapshot swept = Take();
  EXPECT_EQ(swept["install/x.temp"], OldState()["install/x.temp"]);
  EXPECT_EQ(swept["install/x.Trash"], OldState()["install/x.Trash"]);
  EXPECT_EQ(swept.count("install/a.txt.Trash"), 0u);  // the old a.txt, recorded under its trash name

  EXPECT_EQ(RecoverUnfinishedCommit(Key("install")).level, InstallerStatus::kSuccess);
  EXPECT_EQ(Differences(Take(), NewState()), "");
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(JournalPath()));
}

// An object that appeared at a new object's final name after the conflict check is the user's:
// it is moved aside, and the sweep keeps it.
TEST_F(ConflictCommit, WhatAppearedAtAFinalNameIsMovedAsideAndKept) {
  ConflictManager& manager = ConflictManager::Get();
  ASSERT_LT(manager.AddFile(1, Key("install/new.txt").c_str(), &UninstallInfo::kNormal, ConflictResolution::kReplace, false).level,
            InstallerStatus::kError);
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(manager.CreateAllObjects(results));
  temp.WriteFile("install/new.txt", "appeared");
  EXPECT_TRUE(manager.ResolveConflicts(results));
  Sweep();
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("install/new.txt.Trash")), "appeared");
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("install/new.txt")), "");
}

// The rollback deletes only what the install made: a folder it made that holds something else
// stays with a WARNING, and so does what is in it, the sweep after the install included. The
// write-cache backup of an archive target still open goes without a word.
TEST_F(ConflictCommit, ARollbackLeavesWhatTheInstallDidNotMake) {
  Register();
  ConflictManager& manager = ConflictManager::Get();
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(manager.CreateAllObjects(results));
  const std::string folder =
      PathToPosix(manager.GetPathAtPass(1, Key("install/newdir").c_str())).substr(temp.Path().size() + 1);
  ASSERT_TRUE(Corvanta::Test::TempDir::Exists(temp.Join(folder)));
  temp.WriteFile(folder + "/user.txt", "the user's");
  GetInstallerState().writeCacheBackupPath = temp.WriteFile("install/archive.writeCacheBackup", "backup");

  manager.UncreateAllObjects(results);
  GetInstallerState().writeCacheBackupPath.clear();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].level, InstallerStatus::kWarning);
  EXPECT_NE(results[0].message.find("(ConflictManager::UncreateObjects)"), std::string::npos);
  Sweep();
  Snapshot swept = Take();
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join(folder + "/user.txt")), "the user's");
  Snapshot expected = OldState();
  expected[folder] = "folder";
  expected[folder + "/user.txt"] = swept[folder + "/user.txt"];
  EXPECT_EQ(Differences(swept, expected), "");
}

// A resource fork lies in a sidecar beside its file here, and goes wherever the file goes: the
// commit puts the new forks in place of the old ones and takes a deleted file's fork with it; a
// rollback takes the new forks back and leaves the user's.
TEST_F(ConflictCommit, ResourceForksGoWithTheirFiles) {
  ConflictManager& manager = ConflictManager::Get();
  auto forks = [this] {
    std::map<std::string, std::string> found;
    for (const auto& item : std::filesystem::directory_iterator(temp.Join("install")))
      if (item.path().extension() == ".rsrc")
        found[item.path().filename().string()] = Corvanta::Test::TempDir::ReadFile(item.path().string());
    return found;
  };
  for (bool commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "rollback");
    Restart();
    temp.WriteFile("install/.x.rsrc", "old fork of x");
    temp.WriteFile("install/.b.txt.rsrc", "fork of b");
    Register();
    std::vector<InstallerStatus> results;
    ASSERT_TRUE(manager.CreateAllObjects(results));
    for (const char* file : {"install/x", "install/new.txt"}) {
      const std::string fork = Platform::ResourceForkPath(PathToPosix(manager.GetPathAtPass(1, Key(file).c_str())));
      std::ofstream(fork, std::ios::binary) << "new fork of " << file;
    }
    if (commit) {
      ASSERT_TRUE(WriteNewFiles());
      ASSERT_TRUE(manager.ResolveConflicts(results));
      // a.txt's fork is the one the fixture's own writes give it.
      EXPECT_EQ(forks(), (std::map<std::string, std::string>{{".x.rsrc", "new fork of install/x"},
                                                             {".new.txt.rsrc", "new fork of install/new.txt"},
                                                             {".a.txt.rsrc", "the new resource fork of install/a.txt"}}));
    } else {
      manager.UncreateAllObjects(results);
      EXPECT_EQ(forks(), (std::map<std::string, std::string>{{".x.rsrc", "old fork of x"},
                                                             {".b.txt.rsrc", "fork of b"}}));
    }
    EXPECT_TRUE(results.empty()) << results.front().message;
  }
}

// A journal that is there belongs to a commit that still has to be recovered: nothing moves,
// and a journal that cannot be read stops the recovery with an error and stays.
TEST_F(ConflictCommit, AJournalThatIsThereStopsTheCommitAndADamagedOneTheRecovery) {
  temp.WriteFile(".install.CommitJournal", "not a journal");
  Register();
  Outcome outcome = Install();
  EXPECT_FALSE(outcome.committed);
  ASSERT_FALSE(outcome.results.empty());
  EXPECT_NE(outcome.results.front().message.find("(ConflictManager::ResolveConflicts/journal)"), std::string::npos);
  Snapshot expected = OldState();
  expected[".install.CommitJournal"] = Take()[".install.CommitJournal"];
  EXPECT_EQ(Differences(Take(), expected), "");
  EXPECT_EQ(RecoverUnfinishedCommit(Key("install")).level, InstallerStatus::kError);
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(JournalPath()), "not a journal");
}

TEST_F(ConflictCommit, NoRecordsMakeNothingAndNoJournal) {
  std::vector<InstallerStatus> results;
  EXPECT_TRUE(ConflictManager::Get().CreateAllObjects(results));
  EXPECT_TRUE(ConflictManager::Get().ResolveConflicts(results));
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(Differences(Take(), OldState()), "");
}

// A shortcut installed again: the file written at a link to a folder replaces the link itself,
// and the folder it led to keeps what it holds.
TEST_F(ConflictCommit, AFileOverALinkToAFolderReplacesTheLinkAndLeavesTheFolder) {
  temp.MakeFolder("Game.app");
  temp.WriteFile("Game.app/run", "the game");
  ASSERT_EQ(symlink("Game.app", temp.Join("Game").c_str()), 0);
  ConflictManager& manager = ConflictManager::Get();
  InstallerStatus added = manager.AddFile(1, Key("Game").c_str(), nullptr, ConflictResolution::kReplace, false);
  ASSERT_LT(added.level, InstallerStatus::kError) << added.message;
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(manager.CreateAllObjects(results));
  const std::string staged = PathToPosix(manager.GetPathAtPass(1, Key("Game").c_str()));
  ASSERT_NE(staged, temp.Join("Game"));
  temp.WriteFile(staged.substr(temp.Path().size() + 1), "the new shortcut");
  ASSERT_TRUE(manager.ResolveConflicts(results));
  struct stat st;
  ASSERT_EQ(lstat(temp.Join("Game").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(temp.ReadFile(temp.Join("Game")), "the new shortcut");
  EXPECT_EQ(temp.ReadFile(temp.Join("Game.app/run")), "the game");

  // Once something was registered through the link, the link stands for its folder.
  Restart();
  temp.MakeFolder("Game.app");
  ASSERT_EQ(symlink("Game.app", temp.Join("Game").c_str()), 0);
  ASSERT_LT(manager.AddFile(1, Key("Game\\save.dat").c_str(), nullptr, ConflictResolution::kReplace, false).level,
            InstallerStatus::kError);
  EXPECT_EQ(manager.AddFile(1, Key("Game").c_str(), nullptr, ConflictResolution::kReplace, false).level,
            InstallerStatus::kError);
}

// Once every move is made the commit is past its point of no return: a run that dies later, while
// its work after the commit replaces placed files (a shortcut, the install log), leaves a journal
// that the next run finishes and never undoes, whether old objects were left to delete or not.
// When that run did not end, what it placed is left to the next run as the install's own.
TEST_F(ConflictCommit, ACommitIsFinishedAndNeverUndoneWhateverItsRunDidAfterIt) {
  struct Case {
    const char* name;
    bool deletionsFail;
    bool ended;  // the run came to the end of its work after the commit
  } cases[] = {
      {"killed after the commit", false, false},
      {"killed after the commit, old objects left", true, false},
      {"ended with old objects left", true, true},
  };
  const std::string after = "written after the commit";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Register();
    ConflictManager& manager = ConflictManager::Get();
    std::vector<InstallerStatus> results;
    ASSERT_TRUE(manager.CreateAllObjects(results));
    ASSERT_TRUE(WriteNewFiles());
    {
      FaultInjection faults;
      if (c.deletionsFail) {
        faults.FailFrom(FileFault::kDelete, 1);
        faults.FailFrom(FileFault::kRemoveDirectory, 1);
      }
      ASSERT_TRUE(manager.ResolveConflicts(results));
    }
    if (c.ended) manager.EndCommit(results);
    ASSERT_TRUE(Corvanta::Test::TempDir::Exists(JournalPath()));
    // The work after the commit writes two placed files anew: other objects stand at their names.
    for (const char* file : {"install/new.txt", "install/x"}) {
      temp.WriteFile(std::string(file) + ".rewritten", after);
      ASSERT_EQ(std::rename(temp.Join(std::string(file) + ".rewritten").c_str(), temp.Join(file).c_str()), 0);
    }

    manager.Reset();  // the next run
    InstallerStatus recovered = RecoverUnfinishedCommit(Key("install"));
    EXPECT_EQ(recovered.level, InstallerStatus::kSuccess) << recovered.message;
    Snapshot expected = NewState();
    expected["install/new.txt"] = expected["install/x"] = Take()["install/new.txt"];
    EXPECT_EQ(Take()["install/new.txt"], Take()["install/x"]);
    EXPECT_EQ(Differences(Take(), expected), "");
    EXPECT_FALSE(Corvanta::Test::TempDir::Exists(JournalPath()));
    EXPECT_EQ(manager.IsAdopted(Key("install/new.txt")), !c.ended);
    EXPECT_EQ(manager.IsAdopted(Key("install/newdir")), !c.ended);
    EXPECT_EQ(manager.IsAdopted(Key("install/newdir/n.txt")), !c.ended);  // placed with its new folder
    EXPECT_FALSE(manager.IsAdopted(Key("install/b.txt")));  // deleted, not placed
  }
}

// A folder outside the install that is a link (a desktop kept on another disk) is flushed where it
// leads: the commit through it reports nothing and leaves no journal.
TEST_F(ConflictCommit, AFolderGivenByALinkIsFlushedWhereItLeads) {
  temp.MakeFolder("real desktop");
  ASSERT_EQ(symlink("real desktop", temp.Join("desktop").c_str()), 0);
  ConflictManager& manager = ConflictManager::Get();
  ASSERT_LT(manager.AddFile(1, Key("desktop/Play").c_str(), nullptr, ConflictResolution::kReplace, false).level,
            InstallerStatus::kError);
  ASSERT_LT(manager.AddFile(1, Key("install/new.txt").c_str(), nullptr, ConflictResolution::kReplace, false).level,
            InstallerStatus::kError);
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(manager.CreateAllObjects(results));
  ASSERT_TRUE(manager.ResolveConflicts(results));
  manager.EndCommit(results);
  EXPECT_TRUE(results.empty()) << results.front().message;
  EXPECT_TRUE(Corvanta::Test::TempDir::Exists(temp.Join("real desktop/Play")));
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(JournalPath()));
}

}  // namespace
}  // namespace Corvanta::Installer::Test
