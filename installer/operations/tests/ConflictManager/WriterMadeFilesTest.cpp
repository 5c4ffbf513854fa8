// Files that their writers make: the pre-creation lists them in the creation record and makes
// none of them; the writer makes its file once, where the record says; the commit makes empty
// the ones no writer made; the rollback and a withdrawal delete only what a writer made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConflictManager/Commit/CreationRecord.h"
#include "ConflictManager/CommitFixture.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::TempDir;

class ConflictWriterMadeFiles : public CommitFixture {
 protected:
  void AddForWriter(uint32_t pass, const std::string& relative) const {
    const InstallerStatus result = ConflictManager::Get().AddFile(pass, Key(relative).c_str(), nullptr,
                                                                  ConflictResolution::kReplace, false);
    ASSERT_LT(result.level, InstallerStatus::kError) << result.message;
    ConflictManager::Get().LeaveFileToWriter(pass, Key(relative).c_str());
  }
  // Where the pass's writer writes the file ('/' form), and whether it is to make it.
  std::string ToWrite(uint32_t pass, const std::string& relative, bool* make) const {
    return PathToPosix(ConflictManager::Get().GetFileToWrite(pass, Key(relative).c_str(), make));
  }
  std::vector<Commit::CreatedObject> Listed() const {
    std::vector<Commit::CreatedObject> listed;
    EXPECT_TRUE(Commit::ReadCreationRecord(temp.Join(".install.CreatedObjects"), &listed));
    return listed;
  }
  std::vector<InstallerStatus> results;
};

// Only a file whose one registration in its pass asked for it, and that no later pass changes,
// is left to its writer; the rest are made empty by the pre-creation as before.
TEST_F(ConflictWriterMadeFiles, AreTheFilesOfOneWriterThatNoLaterPassChanges) {
  writersMakeFiles = true;
  Register();  // a.txt is replaced in pass 1 and again in pass 2
  ConflictManager& manager = ConflictManager::Get();
  // Registered twice in its pass: the second registration may expect the file there.
  AddForWriter(1, "install/twice.txt");
  ASSERT_LT(manager.AddFile(1, Key("install/twice.txt").c_str(), nullptr, ConflictResolution::kReplace, false).level,
            InstallerStatus::kError);
  ASSERT_TRUE(manager.CreateAllObjects(results));

  struct Case {
    uint32_t pass;
    const char* relative;
    bool leftToWriter;
  };
  for (const Case& c : {Case{1, "install/new.txt", true}, Case{1, "install/newdir/n.txt", true},
                        Case{1, "install/x", true}, Case{1, "install/swap", true}, Case{2, "install/a.txt", true},
                        Case{1, "install/a.txt", false}, Case{1, "install/twice.txt", false}}) {
    SCOPED_TRACE(c.relative + std::string(" at pass ") + std::to_string(c.pass));
    bool make = false;
    const std::string path = ToWrite(c.pass, c.relative, &make);
    EXPECT_EQ(make, c.leftToWriter);
    EXPECT_EQ(TempDir::Exists(path), !c.leftToWriter);
    bool listed = false;
    for (const Commit::CreatedObject& object : Listed())
      if (object.path == path) listed = object.byWriter == c.leftToWriter && !object.folder;
    EXPECT_TRUE(listed) << "the record lists it before it exists";
  }
  // The pre-created files are identified; the writers' files cannot be yet.
  for (const Commit::CreatedObject& object : Listed()) EXPECT_EQ(object.inode != 0, !object.byWriter) << object.path;

  // Made and written by their writers, the files are committed as before.
  ASSERT_TRUE(WriteNewFiles());
  bool make = true;
  (void)ToWrite(1, "install/new.txt", &make);
  EXPECT_FALSE(make) << "once written, the file is the writer's no more to make";
  ASSERT_TRUE(manager.ResolveConflicts(results));
  manager.EndCommit(results);
  for (const InstallerStatus& result : results) EXPECT_LT(result.level, InstallerStatus::kWarning) << result.message;
  Snapshot expected = NewState();
  expected["install/twice.txt"] = Take()["install/twice.txt"];
  EXPECT_EQ(Differences(Take(), expected), "");
  EXPECT_FALSE(TempDir::Exists(temp.Join(".install.CreatedObjects")));
}

// An entry whose writer never came still ends as an empty file, put in place by the commit.
TEST_F(ConflictWriterMadeFiles, OneThatNoWriterMadeIsCommittedEmpty) {
  AddForWriter(1, "install/empty.txt");
  AddForWriter(1, "install/a.txt");
  ConflictManager& manager = ConflictManager::Get();
  ASSERT_TRUE(manager.CreateAllObjects(results));
  bool make = false;
  EXPECT_FALSE(TempDir::Exists(ToWrite(1, "install/empty.txt", &make)));
  ASSERT_TRUE(make);
  ASSERT_TRUE(manager.ResolveConflicts(results));
  manager.EndCommit(results);
  for (const InstallerStatus& result : results) EXPECT_LT(result.level, InstallerStatus::kWarning) << result.message;
  for (const char* file : {"install/empty.txt", "install/a.txt"}) {
    ASSERT_TRUE(TempDir::Exists(temp.Join(file))) << file;
    EXPECT_EQ(TempDir::ReadFile(temp.Join(file)), "") << file;
  }
}

// Something else took the name of a file left to its writer before the writer came: the install
// fails, and neither its rollback nor the withdrawal of the file deletes what took the name.
TEST_F(ConflictWriterMadeFiles, WhatTookTheNameOfOneNoWriterMadeIsNeverDeleted) {
  for (const bool withdrawn : {false, true}) {
    SCOPED_TRACE(withdrawn ? "withdrawn" : "rolled back");
    Restart();
    results.clear();
    AddForWriter(1, "install/new.txt");
    AddForWriter(1, "install/newdir/n.txt");
    ConflictManager& manager = ConflictManager::Get();
    ASSERT_TRUE(manager.CreateAllObjects(results));
    bool make = false;
    const std::string taken = ToWrite(1, "install/new.txt", &make);
    ASSERT_TRUE(make);
    temp.WriteFile(taken.substr(temp.Path().size() + 1), "someone else's");
    if (withdrawn) {
      // A writer began and did not finish: the file is left out, the rest committed.
      ASSERT_TRUE(manager.AwaitFileData(1, Key("install/new.txt").c_str()));
      ASSERT_TRUE(manager.ResolveConflicts(results));
      manager.EndCommit(results);
      EXPECT_EQ(TempDir::ReadFile(temp.Join("install/newdir/n.txt")), "");
    } else {
      manager.UncreateAllObjects(results);
      for (const InstallerStatus& result : results) EXPECT_LT(result.level, InstallerStatus::kWarning) << result.message;
      EXPECT_FALSE(TempDir::Exists(temp.Join("install/newdir")));
    }
    EXPECT_EQ(TempDir::ReadFile(taken), "someone else's");
    EXPECT_FALSE(TempDir::Exists(temp.Join("install/new.txt")));
    EXPECT_FALSE(TempDir::Exists(temp.Join(".install.CreatedObjects")));
  }
}

}  // namespace
}  // namespace Corvanta::Installer::Test
