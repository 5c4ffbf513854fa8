// The install report of a real install: registered, pre-created, written and committed on a tree
// of user files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Corvanta/FileStack.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/Test/ConflictManagerTesting.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "InstallReportFixture.h"

namespace Corvanta::Installer {
namespace {

using Corvanta::Test::FileFault;

void NoSleep(uint32_t) {}

class InstallReport : public InstallReportTest {
 protected:
  void SetUp() override {
    InstallReportTest::SetUp();
    Testing::SetRetrySleep(NoSleep);  // the failures below fail every retry at once
    temp.MakeFolder("app/gone/sub");
    temp.MakeFolder("app/redo");
    temp.WriteFile("app/gone/a.txt", "a");
    temp.WriteFile("app/gone/sub/b.txt", "b");
    temp.WriteFile("app/old.txt", "old");
    temp.WriteFile("app/keep.txt", "user");
    app = PathToWindows(temp.Join("app"));
  }
  void TearDown() override {
    Testing::SetRetrySleep(nullptr);
    InstallReportTest::TearDown();
  }

  std::string Key(const std::string& relative) const { return app + "\\" + relative; }
  static void Ok(const InstallerStatus& status) { EXPECT_LT(status.level, InstallerStatus::kWarning) << status.message; }

  // Two passes: a new folder with two files, a replaced file, a deleted tree, a folder deleted and
  // made again, a file made and deleted again, and an optional replacement of a user file.
  void Register() {
    const ConflictResolution& replace = ConflictResolution::kReplace;
    Ok(manager.AddFolder(1, Key("New").c_str(), &UninstallInfo::kNormal, replace, false, false));
    Ok(manager.AddFile(1, Key("New\\one.txt").c_str(), &UninstallInfo::kNormal, replace, false));
    Ok(manager.AddFile(1, (temp.Join("app") + "/New/two.txt").c_str(), &UninstallInfo::kNormal, replace, false));
    Ok(manager.AddFile(1, Key("old.txt").c_str(), &UninstallInfo::kNormal, replace, false));
    Ok(manager.DeleteFolder(1, Key("gone").c_str()));
    Ok(manager.DeleteFolder(1, Key("redo").c_str()));
    Ok(manager.AddFile(1, Key("brief.txt").c_str(), &UninstallInfo::kNormal, replace, false));
    Ok(manager.AddFile(1, Key("keep.txt").c_str(), &UninstallInfo::kNormal, replace, true));
    Ok(manager.AddFolder(2, Key("redo").c_str(), &UninstallInfo::kNormal, replace, false, false));
    Ok(manager.DeleteFile(2, Key("brief.txt").c_str()));
  }

  // Pre-creates, writes "new" into every made file and commits.
  void Install() {
    ASSERT_TRUE(manager.CreateAllObjects(collected));
    for (const char* file : {"New\\one.txt", "New\\two.txt", "old.txt", "brief.txt", "keep.txt"}) {
      std::ofstream out(PathToPosix(manager.GetPathAtPass(1, Key(file).c_str())), std::ios::binary);
      out << "new";
    }
    ASSERT_TRUE(manager.ResolveConflicts(collected));
  }

  // The lines with the tree's folder as "T".
  std::string Report() {
    GetInstallLog().ClearInstallLog();  // the commit's own lines
    manager.WriteReport();
    std::string lines = LogLines();
    const std::string root = temp.Path();
    for (size_t at; (at = lines.find(root)) != std::string::npos;) lines.replace(at, root.size(), "T");
    return lines;
  }

  Corvanta::Test::TempDir temp;
  std::string app;
  ConflictManager manager;
  std::vector<InstallerStatus> collected;
};

TEST_F(InstallReport, ListsTheInstallByGroupInKeyOrder) {
  Register();
  Install();
  EXPECT_TRUE(collected.empty()) << collected.front().message;
  EXPECT_EQ(Report(),
            "InstalledFolder T/app/New\n"
            "InstalledFolder T/app/redo\n"
            // new files first, then the replaced ones
            "InstalledFile T/app/New/one.txt\n"
            "InstalledFile T/app/New/two.txt\n"
            "InstalledFile T/app/keep.txt\n"
            "InstalledFile T/app/old.txt\n"
            "DeletedFile T/app/gone/a.txt\n"
            "DeletedFile T/app/gone/sub/b.txt\n"
            "DeletedFolder T/app/gone\n"
            "DeletedFolder T/app/gone/sub\n");
}

// The request paths of the file layer, in '/' form.
struct FailingPaths {
  std::string move;    // every move from here fails
  std::string remove;  // every deletion of this file fails
};

void FailThose(FileFault fault, const File::Request* request, void* context) {
  auto* paths = static_cast<std::pair<Corvanta::Test::FaultInjection*, FailingPaths*>*>(context);
  std::string path = PathToPosix(request->path ? request->path : "");
  if ((fault == FileFault::kRename && path == paths->second->move) ||
      (fault == FileFault::kDelete && path == paths->second->remove))
    paths->first->FailNth(fault, 1);  // this very request
}

TEST_F(InstallReport, LeavesOutWhatTheCommitCouldNotDo) {
  Register();
  ConflictManager::PathRuleMap installedFiles, replacedFiles, installedFolders, replacedFolders;
  ConflictManager::PathSet deletedFiles, deletedFolders;
  manager.CollectResults(installedFiles, replacedFiles, deletedFiles, installedFolders, replacedFolders,
                         deletedFolders);

  // The optional replacement cannot take its place; one file of the deleted tree cannot go, so
  // neither can its folder.
  Corvanta::Test::FaultInjection faults;
  FailingPaths failing{PathToPosix(manager.GetPathAtPass(1, Key("keep.txt").c_str())),
                       PathToPosix(Key("gone\\sub\\b.txt"))};
  std::pair<Corvanta::Test::FaultInjection*, FailingPaths*> context{&faults, &failing};
  faults.SetHook(FailThose, &context);
  Install();
  faults.SetHook(nullptr, nullptr);

  EXPECT_EQ(Report(),
            "InstalledFolder T/app/New\n"
            "InstalledFolder T/app/redo\n"
            "InstalledFile T/app/New/one.txt\n"
            "InstalledFile T/app/New/two.txt\n"
            "InstalledFile T/app/old.txt\n"
            "DeletedFile T/app/gone/a.txt\n");
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("app/keep.txt")), "user");
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("app/gone/sub/b.txt")), "b");
  // The plan, taken before the commit for the uninstall data, does not change with the commit.
  EXPECT_EQ(replacedFiles.count(Key("keep.txt")), 1u);
  EXPECT_EQ(deletedFiles.count(Key("gone\\sub\\b.txt")), 1u);
  ConflictManager::PathRuleMap afterFiles, afterReplaced, afterFolders, afterReplacedFolders;
  ConflictManager::PathSet afterDeletedFiles, afterDeletedFolders;
  manager.CollectResults(afterFiles, afterReplaced, afterDeletedFiles, afterFolders, afterReplacedFolders,
                         afterDeletedFolders);
  EXPECT_EQ(afterFiles, installedFiles);
  EXPECT_EQ(afterReplaced, replacedFiles);
  EXPECT_EQ(afterDeletedFiles, deletedFiles);
  EXPECT_EQ(afterFolders, installedFolders);
  EXPECT_EQ(afterReplacedFolders, replacedFolders);
  EXPECT_EQ(afterDeletedFolders, deletedFolders);
}

}  // namespace
}  // namespace Corvanta::Installer
