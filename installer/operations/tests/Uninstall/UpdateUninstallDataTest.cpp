// An earlier install's uninstall data file brought up to date by a later install.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/Operations/UninstallData.h"
#include "Corvanta/Test/FaultInjection.h"
#include "UninstallDataFixture.h"

namespace Corvanta::Installer::Test {
namespace {

// Each test works on the one file Uninstall.xml at the root of the target. Old names it both
// before and after the update, because the result takes the place of the old file.
class UpdateUninstallDataTest : public UninstallDataTest {
 protected:
  std::string Old() const { return Posix("Uninstall.xml"); }
  std::string Read() const { return Corvanta::Test::TempDir::ReadFile(Old()); }
  // Records the file for pass 1 directly with the manager, without an operation of its own. It has
  // to be called before Update, since the uninstall data is written from what the manager holds
  // when Execute runs.
  void AddNewFile(const std::string& relative) {
    ASSERT_EQ(manager.AddFile(1, Key(relative).c_str(), &UninstallInfo::kNormal, ConflictResolution::kReplace, false)
                  .level,
              InstallerStatus::kSuccess);
  }
  // One install with the update as its only operation; the update's result.
  InstallerStatus Update() {
    auto update = Make(&UpdateUninstallData::Create, "Uninstall.xml");
    Outcome outcome = Install({update.get()});
    EXPECT_TRUE(outcome.committed);
    EXPECT_EQ(outcome.checks.at(0).level, InstallerStatus::kSuccess) << outcome.checks[0].message;
    // If the pre-creation failed, executes is empty and at throws, so the test fails instead of
    // reading past the end.
    return outcome.executes.at(0);
  }
};

// The old file mixes entries to drop, to keep and to leave unrepeated. DELETED.TXT goes because
// this install deletes Deleted.txt, the match ignoring case. Kept.txt stays in its old spelling
// with its defer rule, although the new record says kept.txt with a normal one. The entry without
// a path is carried over, while the comment is lost and the folder's separate end tag becomes a
// short one.
TEST_F(UpdateUninstallDataTest, MergesThisInstallIntoTheOldFileAndAgainIntoItsOwnResult) {
  const std::string root = PathToWindows(temp.Path());
  temp.WriteFile("Deleted.txt", "d");
  temp.WriteFile("Uninstall.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                 "<!-- written by hand -->\r\n"
                 "<uninstall product=\"Old\">\r\n"
                 "<localization>\r\n"
                 "Greeting Hello &amp; welcome\r\n"
                 "</localization>\r\n"
                 "<uninstall_file path=\"" + Posix("DELETED.TXT") + "\"  />\r\n"
                 "<uninstall_file path=\"" + root + "\\Kept.txt\" type=\"defer\" />\r\n"
                 "<uninstall_folder path=\"" + Posix("OldData") + "\"></uninstall_folder>\r\n"
                 "<uninstall_file type=\"skip\" />\r\n"
                 "<remove_registry_key key=\"K\" value=\"V\" flags=\"0\" />\r\n"
                 "</uninstall>\r\n");
  // The old file lists kept.txt already (in another case and form): no second line for it.
  AddNewFile("kept.txt");
  AddNewFile("new.txt");
  ASSERT_EQ(manager.DeleteFile(1, Key("Deleted.txt").c_str()).level, InstallerStatus::kSuccess);
  // The first line stands in the old file already and must not appear twice. The second is new and
  // is appended after the recorded files. The third does not turn up in the expected text at all.
  state.uninstallLines = {"<remove_registry_key key=\"K\" value=\"V\" flags=\"0\" />",
                          "<remove_registry_key key=\"K2\" value=\"A &amp; B\" flags=\"1\" />",
                          "<uninstall_add_remove_programs product=\"Game &amp; Co\" />"};
  InstallerStatus result = Update();
  ASSERT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
  // Line ends tell old from new: XML parsing turns each CRLF of the old text into a bare LF, while
  // the added lines and the declaration end in CRLF. The empty line after the localization is the
  // line end before the dropped DELETED.TXT entry followed by the one after it. The product name
  // comes from this install, escaped.
  EXPECT_EQ(Read(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<uninstall product=\"Game &amp; Co\">\n"
            "<localization>\n"
            "Greeting Hello &amp; welcome\n"
            "</localization>\n"
            "\n"
            "<uninstall_file path=\"" + root + "\\Kept.txt\" type=\"defer\" />\n"
            "<uninstall_folder path=\"" + Posix("OldData") + "\" />\n"
            "<uninstall_file type=\"skip\" />\n"
            "<remove_registry_key key=\"K\" value=\"V\" flags=\"0\" />\n"
            "<uninstall_file path=\"" + Posix("new.txt") + "\"  />\r\n"
            "<remove_registry_key key=\"K2\" value=\"A &amp; B\" flags=\"1\" />\r\n"
            "</uninstall>");

  // The next install deletes new.txt and updates the updated file.
  manager.Reset();
  // With the collected lines emptied, the K2 line found below can only have come from the file
  // itself.
  state.uninstallLines.clear();
  ASSERT_EQ(manager.DeleteFile(1, Key("new.txt").c_str()).level, InstallerStatus::kSuccess);
  result = Update();
  ASSERT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
  const std::string text = Read();
  EXPECT_EQ(text.find("new.txt"), std::string::npos) << text;
  // K2 was appended with CRLF by the first update and has now been read back, so it ends in LF
  // like the other carried lines.
  EXPECT_NE(text.find("<remove_registry_key key=\"K2\" value=\"A &amp; B\" flags=\"1\" />\n</uninstall>"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("/>\n</uninstall>")) << text;  // again no line end after the end tag
}

// In the merge above the old text already ended in a line end before the first new entry. An empty
// root has none, so a CRLF must follow the start tag, or the new entry would share its line.
TEST_F(UpdateUninstallDataTest, AnEmptyRootGetsTheNewLinesOnLinesOfTheirOwn) {
  temp.WriteFile("Uninstall.xml", "<uninstall product=\"Old\"></uninstall>");
  AddNewFile("new.txt");
  InstallerStatus result = Update();
  ASSERT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
  EXPECT_EQ(Read(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                    "<uninstall product=\"Game &amp; Co\">\r\n"
                    "<uninstall_file path=\"" + Posix("new.txt") + "\"  />\r\n"
                    "</uninstall>");
}

// The first entry is well formed and the text breaks off inside the second tag, so the parser
// fails only after it has accepted part of the file. Nothing of that part may be written. The
// result is a warning with no action, and Update also checks that the commit still succeeds.
TEST_F(UpdateUninstallDataTest, AMalformedOldFileSurvivesTheCommitUnchanged) {
  const std::string old = "<uninstall product=\"Old\"><uninstall_file path=\"/a\"  />\r\n<broken";
  temp.WriteFile("Uninstall.xml", old);
  AddNewFile("new.txt");
  InstallerStatus result = Update();
  EXPECT_EQ(result.level, InstallerStatus::kWarning);
  EXPECT_EQ(result.action.kind, InstallerStatus::kActionNone);
  EXPECT_NE(result.message.find("Expat: "), std::string::npos) << result.message;
  EXPECT_EQ(Read(), old);
}

// The phases are run by hand instead of through Install, so that the injected fault covers Execute
// alone.
TEST_F(UpdateUninstallDataTest, AFailedWriteOfTheRewriteKeepsTheOldData) {
  const std::string old = "<uninstall product=\"Old\"><uninstall_file path=\"/a\"  /></uninstall>";
  temp.WriteFile("Uninstall.xml", old);
  AddNewFile("new.txt");
  auto update = Make(&UpdateUninstallData::Create, "Uninstall.xml");
  ASSERT_EQ(update->ConflictCheck().level, InstallerStatus::kSuccess);
  std::vector<InstallerStatus> collected;
  ASSERT_TRUE(manager.CreateAllObjects(collected));
  InstallerStatus result;
  {
    Corvanta::Test::FaultInjection faults;
    faults.FailNth(Corvanta::Test::FileFault::kWrite, 1);  // the rewrite's one write
    result = update->Execute();
    // Proves that the write was tried and failed; without it the test would also pass if nothing
    // had been written. The block then ends the injection, so the commit runs with working file
    // calls.
    EXPECT_EQ(faults.Injected(), 1u);
  }
  EXPECT_EQ(result.level, InstallerStatus::kWarning) << result.message;
  EXPECT_EQ(result.action.kind, InstallerStatus::kActionNone);
  ASSERT_TRUE(manager.ResolveConflicts(collected));
  manager.EndCommit(collected);
  EXPECT_EQ(Read(), old);
}

TEST_F(UpdateUninstallDataTest, ALongLocalisationValueWrittenByOneInstallReadsBackAfterTheUpdate) {
  std::string value;
  while (value.size() < 5000) value += "Tom & \"Jerry\" <3 ";
  InstallerLocalization.Set("Long", value.c_str());
  auto create = Make(&CreateUninstallData::Create, "Uninstall.xml");
  Outcome created = Install({create.get()});
  ASSERT_TRUE(created.committed);
  ASSERT_EQ(created.executes.at(0).level, InstallerStatus::kSuccess) << created.executes[0].message;

  // Starts the record of a second install in the same folder, for which the file just written is
  // the old one.
  manager.Reset();
  InstallerStatus result = Update();
  ASSERT_EQ(result.level, InstallerStatus::kSuccess) << result.message;
  // The keyword class is needed because the global table has the same name as its type and hides
  // it. A table of its own makes sure the value comes from the file and not from the global one.
  class InstallerLocalization readBack;
  SymbolTableParser parser(readBack, "localization", true);
  // The reader of symbol tables takes only its own element: every other one is an ERROR, which
  // comes with a message; the table is still filled.
  (void)parser.LoadFromFile(Old().c_str());
  EXPECT_EQ(readBack.Expand("{Long}"), value);
}

TEST_F(UpdateUninstallDataTest, WithoutAnOldFileThereIsNothingToUpdate) {
  struct Case {
    const char* name;
    bool folder;         // a folder stands where the file would be
    bool noTargetPath;
  } cases[] = {
      {"no old file", false, false},
      {"a folder in its place", true, false},
      {"no target path", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    // Clears what the previous case left, such as the folder, which would otherwise still stand in
    // the third case.
    Corvanta::Test::TempDir::RemoveTree(Old());
    if (c.folder) temp.MakeFolder("Uninstall.xml");
    state.targetPath = c.noTargetPath ? "" : PathToWindows(temp.Path()) + "\\";
    auto update = Make(&UpdateUninstallData::Create, "Uninstall.xml");
    auto* operation = static_cast<UpdateUninstallData*>(update.get());
    EXPECT_EQ(operation->ConflictCheck().level, InstallerStatus::kSuccess);
    EXPECT_TRUE(operation->HasNothingToUpdate());
    // The check must not register the file: the manager reports a folder only where one really
    // stands, and nothing otherwise.
    EXPECT_EQ(manager.GetObjectTypeAfterPass(1, Key("Uninstall.xml").c_str()),
              c.folder ? ConflictManager::ObjectType::Folder : ConflictManager::ObjectType::None);
    EXPECT_EQ(operation->Execute().level, InstallerStatus::kSuccess);
    EXPECT_EQ(Corvanta::Test::TempDir::Exists(Old()), c.folder);
  }
}

TEST_F(UpdateUninstallDataTest, APathOutsideTheTargetOrNoPathIsRefused) {
  temp.MakeFolder("target");
  temp.WriteFile("Uninstall.xml", "<uninstall></uninstall>");
  // The target moves one level down, so "../Uninstall.xml" leads to a file that does exist. The
  // refusal is thus due to its place and not to its absence, and the manager must hold no entry
  // for it.
  state.targetPath = PathToWindows(temp.Join("target")) + "\\";
  auto update = Make(&UpdateUninstallData::Create, "../Uninstall.xml");
  InstallerStatus check = update->ConflictCheck();
  EXPECT_EQ(check.level, InstallerStatus::kError);
  EXPECT_EQ(manager.GetObjects().count(Key("Uninstall.xml")), 0u);

  // The factory accepts an empty path, as Make checks; it is Validate that refuses it.
  auto empty = Make(&UpdateUninstallData::Create, "");
  InstallerStatus validated = empty->Validate();
  EXPECT_EQ(validated.level, InstallerStatus::kError);
  EXPECT_NE(validated.message.find("(UpdateUninstallData::Validate)"), std::string::npos);
}

}  // namespace
}  // namespace Corvanta::Installer::Test
