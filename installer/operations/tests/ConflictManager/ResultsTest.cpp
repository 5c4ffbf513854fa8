// The planned results: where each sequence of pass states files a path, whatever the commit did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Operations/ConflictManager.h"

namespace Corvanta::Installer {
namespace {

using State = ConflictManager::ObjectState;

// Holds the six outputs of CollectResults, so that a test can ask in one comparison where a path
// was filed and notice a container it should not be in.
struct Results {
  ConflictManager::PathRuleMap installedFiles, replacedFiles, installedFolders, replacedFolders;
  ConflictManager::PathSet deletedFiles, deletedFolders;

  // Collects into the existing containers without clearing them, so each check starts with a fresh
  // Results.
  void Collect(ConflictManager& manager) {
    manager.CollectResults(installedFiles, replacedFiles, deletedFiles, installedFolders, replacedFolders,
                           deletedFolders);
  }
  // The names of the containers that hold the path, in the order CollectResults takes them.
  std::string Where(const std::string& path) const {
    std::string where;
    // Puts a space only between names, so a path in two containers gives "deletedFiles
    // installedFolders" and a path in none gives an empty string.
    auto add = [&](bool in, const char* name) {
      if (in) where += where.empty() ? name : std::string(" ") + name;
    };
    add(installedFiles.count(path), "installedFiles");
    add(replacedFiles.count(path), "replacedFiles");
    add(deletedFiles.count(path), "deletedFiles");
    add(installedFolders.count(path), "installedFolders");
    add(replacedFolders.count(path), "replacedFolders");
    add(deletedFolders.count(path), "deletedFolders");
    return where;
  }
};

// A record with one entry per state (entry 0 first), every flag set as given, the last entry's
// rule the given one.
void AddRecord(ConflictManager& manager, const std::string& key, const std::vector<State>& states, bool flags,
               const UninstallInfo* rule) {
  // Writes the record directly instead of registering operations, so no disk is involved and even
  // sequences that registration would refuse can be built.
  ConflictManager::Object& object = manager.GetObjects()[key];
  for (State state : states)
    object.passes.push_back(ConflictManager::PassEntry{state, &UninstallInfo::kNormal, flags, flags, "name"});
  // The list of states must not be empty, as back() needs an entry. Earlier entries keep the
  // normal rule, which shows that the results take theirs from the last one.
  object.passes.back().uninstall = rule;
}

// Files and folders are counted apart, one up for an object made and one down for one deleted.
// "deleted, then made again" is -1 + 1 = 0 for a file that was there before, so it is replaced;
// "made, then deleted" is +1 - 1 = 0 for one that was not, so it is filed nowhere. A file giving
// way to a folder is -1 file and +1 folder and appears in two containers.
TEST(ConflictManagerResults, EachChangeSequenceIsFiledByItsNetCounts) {
  struct Case {
    const char* name;
    std::vector<State> states;
    const char* where;  // the containers, "" for none
  } cases[] = {
      {"new file", {State::Absent, State::NewFile}, "installedFiles"},
      {"replaced file", {State::ExistingFile, State::ReplacedFile}, "replacedFiles"},
      {"replaced in two passes", {State::ExistingFile, State::ReplacedFile, State::ReplacedFile}, "replacedFiles"},
      {"deleted, then made again", {State::ExistingFile, State::DeletedFile, State::NewFile}, "replacedFiles"},
      {"made, then deleted", {State::Absent, State::NewFile, State::DeletedFile}, ""},
      {"deleted file", {State::ExistingFile, State::ExistingFile, State::DeletedFile}, "deletedFiles"},
      {"file gives way to a folder", {State::ExistingFile, State::FolderOverFile}, "deletedFiles installedFolders"},
      {"folder gives way to a file", {State::ExistingFolder, State::FileOverFolder}, "installedFiles deletedFolders"},
      {"new folder", {State::Absent, State::NewFolder}, "installedFolders"},
      {"folder deleted, then made", {State::ExistingFolder, State::DeletedFolder, State::NewFolder}, "replacedFolders"},
      {"deleted folder", {State::ExistingFolder, State::DeletedFolder}, "deletedFolders"},
      {"ancestor passed through", {State::ExistingFolder, State::ExistingFolder, State::ExistingFolder}, ""},
      {"nothing there", {State::Absent, State::Absent}, ""},
  };
  UninstallInfo rule;
  rule.type = UninstallInfo::defer;
  for (const Case& c : cases) {
    // The flags say what the commit did; the plan ignores them.
    for (bool flags : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (flags ? ", flags set" : ", flags clear"));
      // A new manager for each round, since the check on the number of records below expects
      // exactly one.
      ConflictManager manager;
      AddRecord(manager, "\\opt\\x", c.states, flags, &rule);
      Results results;
      results.Collect(manager);
      EXPECT_EQ(results.Where("\\opt\\x"), c.where);
      // Only installed and replaced objects carry a rule; the deleted ones are plain sets of
      // paths.
      for (auto* map : {&results.installedFiles, &results.replacedFiles, &results.installedFolders,
                        &results.replacedFolders})
        for (const auto& [path, value] : *map) EXPECT_EQ(value, &rule) << path;
      EXPECT_EQ(manager.GetObjects().size(), 1u) << "collecting adds no records";
      EXPECT_EQ(manager.GetObjects().begin()->second.passes.size(), c.states.size()) << "nor pass entries";
    }
  }
}

// A caller that does not care whether an object is new or replaced passes the same map twice.
// CollectResults must therefore add to its outputs and not rely on their being distinct.
TEST(ConflictManagerResults, OneMapMayTakeInstalledAndReplacedObjects) {
  ConflictManager manager;
  AddRecord(manager, "\\opt\\new", {State::Absent, State::NewFile}, false, &UninstallInfo::kNormal);
  AddRecord(manager, "\\opt\\old", {State::ExistingFile, State::ReplacedFile}, false, &UninstallInfo::kDefer);
  AddRecord(manager, "\\opt\\Dir", {State::Absent, State::NewFolder}, false, &UninstallInfo::kNormal);
  AddRecord(manager, "\\opt\\dir2", {State::ExistingFolder, State::DeletedFolder, State::NewFolder}, false,
            &UninstallInfo::kDefer);
  ConflictManager::PathRuleMap files, folders;
  ConflictManager::PathSet deletedFiles, deletedFolders;
  manager.CollectResults(files, files, deletedFiles, folders, folders, deletedFolders);
  // Both entries have to survive with their own rules: neither group may overwrite or clear the
  // other.
  ConflictManager::PathRuleMap expectedFiles{{"\\opt\\new", &UninstallInfo::kNormal},
                                             {"\\opt\\old", &UninstallInfo::kDefer}};
  ConflictManager::PathRuleMap expectedFolders{{"\\opt\\Dir", &UninstallInfo::kNormal},
                                               {"\\opt\\dir2", &UninstallInfo::kDefer}};
  EXPECT_EQ(files, expectedFiles);
  EXPECT_EQ(folders, expectedFolders);
  EXPECT_TRUE(deletedFiles.empty());
  EXPECT_TRUE(deletedFolders.empty());
}

TEST(ConflictManagerResults, AnUnbalancedRecordIsReportedAndFiledAllTheSame) {
  ConflictManager manager;
  // Two new files in a row: a record the registrations never make.
  AddRecord(manager, "\\opt\\twice", {State::Absent, State::NewFile, State::NewFile}, false, &UninstallInfo::kNormal);
  // Two deletions in a row, the mirror image of the record above: its folder count is -2 where the
  // other's file count is 2.
  AddRecord(manager, "\\opt\\gone", {State::ExistingFolder, State::DeletedFolder, State::DeletedFolder}, false,
            &UninstallInfo::kNormal);
  Results results;
  ::testing::internal::CaptureStderr();
  // Has to run between the start and the end of the capture, or the messages would go to the real
  // error stream.
  results.Collect(manager);
  std::string errors = ::testing::internal::GetCapturedStderr();
  // The text is compared whole, so an additional message fails the test too. "gone" comes first
  // although it was added second, as the records are visited in key order. The object count shows
  // files + folders: 0+-2 for "gone" and 2+0 for "twice".
  EXPECT_EQ(errors,
            "Unbalanced folder count -2. path=\\opt\\gone\n"
            "Unbalanced object count 0+-2. path=\\opt\\gone\n"
            "Unbalanced file count 2. path=\\opt\\twice\n"
            "Unbalanced object count 2+0. path=\\opt\\twice\n");
  // The sign of the count still decides: 2 files up means installed, 2 folders down means deleted.
  EXPECT_EQ(results.Where("\\opt\\twice"), "installedFiles");
  EXPECT_EQ(results.Where("\\opt\\gone"), "deletedFolders");
}

}  // namespace
}  // namespace Corvanta::Installer
