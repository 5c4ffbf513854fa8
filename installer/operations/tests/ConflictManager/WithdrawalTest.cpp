// Files whose data never arrived: each is left out as a refused registration is, so the commit
// neither puts an empty file over what stood there nor lists it anywhere.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ConflictManager/ConflictManagerFixture.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Platform/FinderInfo.h"

namespace Corvanta::Installer {
namespace {

class ConflictWithdrawal : public ConflictManagerTest {
 protected:
  void SetUp() override {
    ConflictManagerTest::SetUp();
    GetInstallLog().ClearInstallLog();
  }

  void Add(uint32_t pass, const std::string& relative) {
    ASSERT_LT(manager.AddFile(pass, temp.Join(relative).c_str(), nullptr, ConflictResolution::kReplace, false).level,
              InstallerStatus::kError)
        << relative;
  }
  std::string OnDisk(uint32_t pass, const std::string& relative) {
    return PathToPosix(manager.GetPathAtPass(pass, Key(relative).c_str()));
  }
  // A writer that begins and fails: the file keeps the empty data of the pre-creation.
  void Fail(uint32_t pass, const std::string& relative) { EXPECT_TRUE(manager.AwaitFileData(pass, Key(relative).c_str())); }
  void Write(uint32_t pass, const std::string& relative, const std::string& bytes) {
    EXPECT_TRUE(manager.AwaitFileData(pass, Key(relative).c_str()));
    temp.WriteFile(OnDisk(pass, relative).substr(temp.Path().size() + 1), bytes);
    manager.FileWritten(pass, Key(relative).c_str());
  }

  // The names in the test folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* dir = opendir(temp.c_str());
    while (const dirent* entry = dir ? readdir(dir) : nullptr)
      if (entry->d_name[0] != '.' || (entry->d_name[1] && entry->d_name[1] != '.')) names.push_back(entry->d_name);
    if (dir) closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Installed and replaced files, as the uninstall data lists them.
  std::vector<std::string> Listed() {
    ConflictManager::PathRuleMap files, folders;
    ConflictManager::PathSet deletedFiles, deletedFolders;
    manager.CollectResults(files, files, deletedFiles, folders, folders, deletedFolders);
    std::vector<std::string> listed;
    for (const auto& [path, rule] : files) listed.push_back(path.substr(Key("").size() + 1));
    for (const std::string& path : deletedFiles) listed.push_back("-" + path.substr(Key("").size() + 1));
    return listed;
  }
};

TEST_F(ConflictWithdrawal, AFileWithoutItsDataIsLeftOutAndWhatStoodThereStays) {
  struct Case {
    const char* name;
    std::function<void()> before;   // the user's tree
    std::function<void()> plan;     // registrations
    std::function<void()> execute;  // after the pre-creation: the writers
    std::vector<std::string> names;  // what the folder holds after the commit, with ".rsrc" sidecars
    std::vector<std::string> listed;
    std::string contents;  // of "t" after the commit; "" when there is none
    size_t leftOut;
  } cases[] = {
      {"new file, writer failed", [] {}, [&] { Add(1, "t"); }, [&] { Fail(1, "t"); }, {}, {}, "", 1},
      {"new file, written", [] {}, [&] { Add(1, "t"); }, [&] { Write(1, "t", "new"); }, {"t"}, {"t"}, "new", 0},
      {"new file, no writer began", [] {}, [&] { Add(1, "t"); }, [] {}, {"t"}, {"t"}, "", 0},
      {"the user's file, writer failed", [&] { temp.WriteFile("t", "mine"); }, [&] { Add(1, "t"); },
       [&] { Fail(1, "t"); }, {"t"}, {}, "mine", 1},
      {"the user's file deleted first, writer failed", [&] { temp.WriteFile("t", "mine"); },
       [&] {
         ASSERT_EQ(manager.DeleteFile(1, Key("t").c_str()).level, InstallerStatus::kSuccess);
         Add(1, "t");
       },
       [&] { Fail(1, "t"); }, {}, {"-t"}, "", 1},
      {"two forks, one written", [&] { temp.WriteFile("t", "mine"); }, [&] { Add(1, "t"); },
       [&] {
         Write(1, "t", "data fork");
         Fail(1, "t");
         temp.WriteFile(Platform::ResourceForkPath(OnDisk(1, "t")).substr(temp.Path().size() + 1), "resource fork");
       },
       {"t"}, {}, "mine", 1},
      {"made in pass 1, carried to pass 2", [] {}, [&] {
         Add(1, "t");
         (void)OnDisk(2, "t");
       },
       [&] { Fail(1, "t"); }, {}, {}, "", 1},
      {"made in pass 1, replaced in pass 2", [&] { temp.WriteFile("t", "mine"); },
       [&] {
         Add(1, "t");
         Add(2, "t");
       },
       [&] {
         Fail(1, "t");
         Write(2, "t", "second");
       },
       {"t"}, {"t"}, "second", 1},
      {"made in pass 1, deleted in pass 2", [&] { temp.WriteFile("t", "mine"); },
       [&] {
         Add(1, "t");
         ASSERT_EQ(manager.DeleteFile(2, Key("t").c_str()).level, InstallerStatus::kSuccess);
       },
       [&] { Fail(1, "t"); }, {}, {"-t"}, "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    for (const std::string& name : Names()) ASSERT_TRUE(Corvanta::Test::TempDir::RemoveTree(temp.Join(name)));
    c.before();
    c.plan();
    std::vector<InstallerStatus> results;
    ASSERT_TRUE(manager.CreateAllObjects(results));
    c.execute();
    ASSERT_TRUE(manager.ResolveConflicts(results));
    manager.EndCommit(results);  // as the engine does once the run's work after the commit ends
    for (const InstallerStatus& result : results) ADD_FAILURE() << result.message;
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(Listed(), c.listed);
    EXPECT_EQ(Corvanta::Test::TempDir::Exists(temp.Join("t")) ? Corvanta::Test::TempDir::ReadFile(temp.Join("t")) : "", c.contents);
    const std::vector<InstallerStatus> leftOut = manager.GetWithdrawals();
    ASSERT_EQ(leftOut.size(), c.leftOut);
    for (const InstallerStatus& warning : leftOut) {
      EXPECT_EQ(warning.level, InstallerStatus::kWarning);
      EXPECT_NE(warning.message.find("\"" + temp.Join("t") + "\" was left out"), std::string::npos) << warning.message;
    }
  }
}

// Once left out, a file takes no more data: a writer that comes later would write at its final
// name, over what stands there.
TEST_F(ConflictWithdrawal, ALeftOutFileTakesNoWriterAndIsNotReported) {
  temp.WriteFile("t", "mine");
  Add(1, "t");
  Add(1, "u");
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(manager.CreateAllObjects(results));
  Fail(1, "t");
  Write(1, "u", "new");
  manager.WithdrawUnwrittenFiles();
  EXPECT_FALSE(manager.AwaitFileData(1, Key("t").c_str()));
  EXPECT_TRUE(manager.AwaitFileData(1, Key("u").c_str()));
  manager.FileWritten(1, Key("u").c_str());
  ASSERT_TRUE(manager.ResolveConflicts(results));
  EXPECT_EQ(manager.GetWithdrawals().size(), 1u);  // withdrawn once, told once
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("t")), "mine");

  GetInstallLog().ClearInstallLog();
  manager.WriteReport();
  const std::string file = temp.Join("log.txt");
  ASSERT_EQ(GetInstallLog().WriteInstallLog(file).level, InstallerStatus::kSuccess);
  const std::string log = Corvanta::Test::TempDir::ReadFile(file);
  EXPECT_NE(log.find("InstalledFile" + temp.Join("u")), std::string::npos) << log;
  EXPECT_EQ(log.find(temp.Join("t")), std::string::npos) << log;
  std::vector<InstallerStatus> ended;
  manager.EndCommit(ended);  // as the engine does: the journal beside the test's folder goes
  EXPECT_TRUE(ended.empty());
}

}  // namespace
}  // namespace Corvanta::Installer
