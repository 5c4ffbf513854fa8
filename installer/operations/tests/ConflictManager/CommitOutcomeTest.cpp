// The install report counts what the commit did. The records here stand as a commit leaves them:
// `created` marks what the pre-creation made, an object moved into place carries its final name
// in the entry of its pass, and `removed` marks an old object that was deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Operations/ConflictManager.h"
#include "InstallReportFixture.h"

namespace Corvanta::Installer {
namespace {

using State = ConflictManager::ObjectState;

struct Step {
  State state;
  bool created = false;
  bool removed = false;
};

class CommitOutcome : public InstallReportTest {
 protected:
  void SetUp() override {
    InstallReportTest::SetUp();
    root = &Record("", nullptr, {{State::ExistingFolder}}, false);
    opt = &Record("\\opt", root, {{State::ExistingFolder}}, false);
  }

  // The record key under parent: made entries under "<name>.temp", the rest under the key's last
  // component; with movedIn the newest made entry has the final name, as after the commit's
  // renaming of the names.
  ConflictManager::Object& Record(const std::string& key, ConflictManager::Object* parent,
                                  const std::vector<Step>& steps, bool movedIn) {
    ConflictManager::Object& object = manager.GetObjects()[key];
    object.parent = parent;
    const std::string name = key.substr(key.rfind('\\') + 1);
    for (const Step& step : steps)
      object.passes.push_back(ConflictManager::PassEntry{step.state, &UninstallInfo::kNormal, step.created,
                                                         step.removed, step.created ? name + ".temp" : name});
    for (size_t pass = object.passes.size(); movedIn && pass-- > 0;) {
      if (object.passes[pass].created) {
        object.passes[pass].name = name;
        break;
      }
    }
    return object;
  }

  std::string Planned() {
    ConflictManager::PathRuleMap installedFiles, replacedFiles, installedFolders, replacedFolders;
    ConflictManager::PathSet deletedFiles, deletedFolders;
    manager.CollectResults(installedFiles, replacedFiles, deletedFiles, installedFolders, replacedFolders,
                           deletedFolders);
    std::string paths;
    for (auto* map : {&installedFolders, &replacedFolders, &installedFiles, &replacedFiles})
      for (const auto& [path, rule] : *map) paths += path + "\n";
    for (auto* set : {&deletedFiles, &deletedFolders})
      for (const std::string& path : *set) paths += path + "\n";
    return paths;
  }

  ConflictManager manager;
  ConflictManager::Object* root = nullptr;
  ConflictManager::Object* opt = nullptr;
};

TEST_F(CommitOutcome, EachRecordIsReportedAsTheCommitLeftIt) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool movedIn;
    const char* lines;
  } cases[] = {
      {"new file moved in", {{State::Absent}, {State::NewFile, true}}, true, "InstalledFile /opt/x\n"},
      {"new file left under its temporary name", {{State::Absent}, {State::NewFile, true}}, false, ""},
      {"new file never made", {{State::Absent}, {State::NewFile}}, false, ""},
      {"replaced file, old one deleted",
       {{State::ExistingFile}, {State::ReplacedFile, true, true}},
       true,
       "InstalledFile /opt/x\n"},
      {"replacement not moved in, old one back in place",
       {{State::ExistingFile}, {State::ReplacedFile, true, false}},
       false,
       ""},
      {"deleted file", {{State::ExistingFile}, {State::DeletedFile, false, true}}, false, "DeletedFile /opt/x\n"},
      {"file that could not be deleted", {{State::ExistingFile}, {State::DeletedFile}}, false, ""},
      {"folder over file",
       {{State::ExistingFile}, {State::FolderOverFile, true, true}},
       true,
       "InstalledFolder /opt/x\nDeletedFile /opt/x\n"},
      {"folder over a file that could not be deleted",
       {{State::ExistingFile}, {State::FolderOverFile, true, false}},
       true,
       "InstalledFolder /opt/x\n"},
      {"file over folder",
       {{State::ExistingFolder}, {State::FileOverFolder, true, true}},
       true,
       "InstalledFile /opt/x\nDeletedFolder /opt/x\n"},
      {"folder deleted in pass 1 and made in pass 2",
       {{State::ExistingFolder}, {State::DeletedFolder, false, true}, {State::NewFolder, true}},
       true,
       "InstalledFolder /opt/x\n"},
      {"made in pass 1, deleted in pass 2",
       {{State::Absent}, {State::NewFile, true}, {State::DeletedFile, false, true}},
       true,
       ""},
      {"made in pass 1, still there after the deletion of pass 2 failed",
       {{State::Absent}, {State::NewFile, true}, {State::DeletedFile}},
       true,
       "InstalledFile /opt/x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.GetObjects().erase("\\opt\\x");
    Record("\\opt\\x", opt, c.steps, c.movedIn);
    GetInstallLog().ClearInstallLog();
    manager.WriteReport();
    EXPECT_EQ(LogLines(), c.lines);
  }
}

TEST_F(CommitOutcome, WhatStaysInsideANewFolderThatWasNotMovedInIsNotReported) {
  // The folder's move failed; the file inside was moved to its final name within the folder's
  // temporary one. The plan still lists both, for the uninstall data written before the commit.
  ConflictManager::Object& folder = Record("\\opt\\Dir", opt, {{State::Absent}, {State::NewFolder, true}}, false);
  Record("\\opt\\Dir\\f", &folder, {{State::Absent}, {State::NewFile, true}}, true);
  Record("\\opt\\Kept", opt, {{State::Absent}, {State::NewFolder, true}}, true);
  manager.WriteReport();
  EXPECT_EQ(LogLines(), "InstalledFolder /opt/Kept\n");
  EXPECT_EQ(Planned(), "\\opt\\Dir\n\\opt\\Kept\n\\opt\\Dir\\f\n");
}

}  // namespace
}  // namespace Corvanta::Installer
