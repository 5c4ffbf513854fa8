// A folder that the install makes is placed by one move with everything made in it: what a pass
// makes inside a folder made by the same pass waits under its final name inside the folder's
// temporary name. Objects that another pass touches, or whose name a sibling waits under, keep a
// temporary name of their own and a move of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConflictManager/CommitFixture.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "Corvanta/Installer/Operations/ConflictResolution.h"
#include "Corvanta/Test/FaultInjection.h"

namespace Corvanta::Installer::Test {
namespace {

using Corvanta::Test::FaultInjection;
using Corvanta::Test::FileFault;

class ConflictNewFolderCommit : public CommitFixture {
 protected:
  void Add(uint32_t pass, const std::string& relative) const {
    const InstallerStatus result = ConflictManager::Get().AddFile(pass, Key(relative).c_str(), nullptr,
                                                                  ConflictResolution::kReplace, false);
    EXPECT_LT(result.level, InstallerStatus::kError) << result.message;
  }
  // Where the pass writes the file, below the test's folder.
  std::string At(uint32_t pass, const std::string& relative) const {
    return PathToPosix(ConflictManager::Get().GetPathAtPass(pass, Key(relative).c_str())).substr(temp.Path().size() + 1);
  }
  void Write(uint32_t pass, const std::string& relative) const {
    temp.WriteFile(At(pass, relative), "pass " + std::to_string(pass) + " " + relative);
  }
  // Pre-creation, the given writes and the commit; the renames the commit made.
  uint32_t InstallWriting(const std::vector<std::pair<uint32_t, std::string>>& writes) const {
    ConflictManager& manager = ConflictManager::Get();
    std::vector<InstallerStatus> results;
    EXPECT_TRUE(manager.CreateAllObjects(results));
    for (const auto& [pass, relative] : writes) Write(pass, relative);
    FaultInjection faults;
    EXPECT_TRUE(manager.ResolveConflicts(results));
    manager.EndCommit(results);
    for (const InstallerStatus& result : results) EXPECT_LT(result.level, InstallerStatus::kWarning) << result.message;
    return faults.Calls(FileFault::kRename);
  }
};

TEST_F(ConflictNewFolderCommit, IsPlacedByOneMoveWithEverythingMadeInIt) {
  ASSERT_LT(ConflictManager::Get()
                .AddFolder(1, Key("install/fresh").c_str(), nullptr, ConflictResolution::kReplace, false, true)
                .level,
            InstallerStatus::kError);
  Add(1, "install/fresh/a.txt");
  Add(1, "install/fresh/deep/b.txt");  // its folder is made on the way, new too
  Add(1, "install/new.txt");           // in a folder that exists: a temporary name of its own

  ConflictManager& manager = ConflictManager::Get();
  std::vector<InstallerStatus> results;
  ASSERT_TRUE(manager.CreateAllObjects(results));
  const std::string folder = At(1, "install/fresh");
  EXPECT_NE(folder, "install/fresh");
  EXPECT_EQ(At(1, "install/fresh/a.txt"), folder + "/a.txt");
  EXPECT_EQ(At(1, "install/fresh/deep/b.txt"), folder + "/deep/b.txt");
  EXPECT_TRUE(Corvanta::Test::TempDir::Exists(temp.Join(folder + "/deep/b.txt")));
  EXPECT_NE(At(1, "install/new.txt"), "install/new.txt");
  manager.UncreateAllObjects(results);
  EXPECT_EQ(Differences(Take(), OldState()), "");  // nothing of it stays

  Restart();
  ASSERT_LT(ConflictManager::Get()
                .AddFolder(1, Key("install/fresh").c_str(), nullptr, ConflictResolution::kReplace, false, true)
                .level,
            InstallerStatus::kError);
  for (const char* file : {"install/fresh/a.txt", "install/fresh/deep/b.txt", "install/new.txt"}) Add(1, file);
  EXPECT_EQ(InstallWriting({{1, "install/fresh/a.txt"}, {1, "install/fresh/deep/b.txt"}, {1, "install/new.txt"}}), 2u);
  Snapshot expected = OldState();
  expected["install/fresh"] = expected["install/fresh/deep"] = "folder";
  for (const char* file : {"install/fresh/a.txt", "install/fresh/deep/b.txt", "install/new.txt"})
    expected[file] = Take()[file];
  EXPECT_EQ(Differences(Take(), expected), "");
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("install/fresh/deep/b.txt")), "pass 1 install/fresh/deep/b.txt");
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join("install/new.txt")), "pass 1 install/new.txt");
}

// A file that a later pass writes again waits under temporary names, pass by pass, and the later
// pass's bytes are placed; so does a file of a later pass than its folder's. A file whose final
// name a sibling would have waited under takes it, the sibling another.
TEST_F(ConflictNewFolderCommit, ObjectsThatOtherPassesTouchKeepTheirOwnMove) {
  Add(1, "install/fresh/twice.txt");
  Add(2, "install/fresh/twice.txt");
  Add(1, "install/fresh/once.txt");
  Add(1, "install/fresh/x");
  Add(2, "install/fresh/x");
  Add(1, "install/fresh/x.temp");     // the name x waited under
  Add(2, "install/fresh/later.txt");  // the folder is made in pass 1: a later pass's file moves itself

  const uint32_t renames = InstallWriting({{1, "install/fresh/twice.txt"},
                                           {2, "install/fresh/twice.txt"},
                                           {1, "install/fresh/once.txt"},
                                           {1, "install/fresh/x"},
                                           {2, "install/fresh/x"},
                                           {1, "install/fresh/x.temp"},
                                           {2, "install/fresh/later.txt"}});
  EXPECT_EQ(renames, 4u);  // the folder, twice.txt, x and later.txt; once.txt and x.temp went with the folder
  Snapshot expected = OldState();
  expected["install/fresh"] = "folder";
  for (const char* file : {"install/fresh/twice.txt", "install/fresh/once.txt", "install/fresh/x",
                           "install/fresh/x.temp", "install/fresh/later.txt"})
    expected[file] = Take()[file];
  EXPECT_EQ(Differences(Take(), expected), "");
  for (const auto& [file, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"install/fresh/twice.txt", "pass 2 install/fresh/twice.txt"},
           {"install/fresh/x", "pass 2 install/fresh/x"},
           {"install/fresh/x.temp", "pass 1 install/fresh/x.temp"},
           {"install/fresh/once.txt", "pass 1 install/fresh/once.txt"}})
    EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(temp.Join(file)), bytes) << file;
}

}  // namespace
}  // namespace Corvanta::Installer::Test
