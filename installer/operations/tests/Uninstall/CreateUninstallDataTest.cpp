// The uninstall data file as an install writes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/FileListParser.h"
#include "Corvanta/Installer/FileList/FileOperationList.h"
#include "Corvanta/Installer/Operations/UninstallData.h"
#include "OperationsRegistration.h"
#include "UninstallDataFixture.h"

namespace Corvanta::Installer::Test {
namespace {

using CreateUninstallDataTest = UninstallDataTest;

// Fills the conflict manager's record with files, folders and deletions, lets CreateUninstallData
// write its XML from it, and checks the result as text. The operation enters its own file during
// ConflictCheck, the commit creates that file, and Execute then writes into it; Install runs this
// sequence and returns the statuses, while the failure test calls single steps to break it.
// Besides the record, the output draws on localization, product data and uninstall lines, so the
// tests set these before Install.
TEST_F(CreateUninstallDataTest, WritesTheGoldenFile) {
  // These two stand on disk beforehand, one to be replaced and one to be deleted; new.txt,
  // skip.txt and Data are known to the manager alone.
  temp.WriteFile("old.txt", "old");
  temp.WriteFile("gone.txt", "gone");
  // Tries two things in one text: the angle brackets must be escaped and the control character
  // dropped.
  InstallerLocalization.Set("Greeting", "Hello <you>\x01");
  // Already complete, escaped elements: they have to reach the file as they are, without their
  // ampersand being escaped a second time.
  state.uninstallLines = {"<remove_registry_key key=\"Software\\Game\" value=\"Path\" flags=\"0\" />",
                          "<uninstall_add_remove_programs product=\"Game &amp; Co\" />"};
  UninstallInfo skip, recursive;
  skip.type = UninstallInfo::skip;
  recursive.type = UninstallInfo::recursive;
  // Plain quotation marks would end the attribute, so the file must have them escaped.
  recursive.option_message = "Keep \"saves\"?";
  const ConflictResolution& replace = ConflictResolution::kReplace;
  ASSERT_EQ(manager.AddFile(1, Key("new.txt").c_str(), &UninstallInfo::kNormal, replace, false).level, 0);
  ASSERT_EQ(manager.AddFile(1, Key("old.txt").c_str(), &UninstallInfo::kNormal, replace, false).level, 0);
  // Leaves no line in the file, and neither does gone.txt, which the install deletes.
  ASSERT_EQ(manager.AddFile(1, Key("skip.txt").c_str(), &skip, replace, false).level, 0);
  // Added before Uninstall.xml is registered, yet expected after it: folders follow the files.
  ASSERT_EQ(manager.AddFolder(1, Key("Data").c_str(), &recursive, replace, false, false).level, 0);
  ASSERT_EQ(manager.DeleteFile(1, Key("gone.txt").c_str()).level, 0);
  auto create = Make(&CreateUninstallData::Create, "Uninstall.xml");
  ASSERT_EQ(create->Validate().level, InstallerStatus::kSuccess);

  Outcome outcome = Install({create.get()});
  ASSERT_TRUE(outcome.committed);
  EXPECT_EQ(outcome.checks[0].level, InstallerStatus::kSuccess) << outcome.checks[0].message;
  EXPECT_EQ(outcome.executes[0].level, InstallerStatus::kSuccess) << outcome.executes[0].message;
  // Files come first, then folders, then the ready-made lines. A file of the normal type has no
  // type attribute and so two blanks before "/>". The data file lists itself, with type defer.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<uninstall product=\"Game &amp; Co\">\r\n"
      "<localization>\r\n"
      "Greeting                                          Hello &lt;you&gt;\r\n"
      "</localization>\r\n"
      "<uninstall_file path=\"" + Posix("new.txt") + "\"  />\r\n"
      "<uninstall_file path=\"" + Posix("old.txt") + "\"  />\r\n"
      "<uninstall_file path=\"" + Posix("Uninstall.xml") + "\" type=\"defer\" />\r\n"
      "<uninstall_folder path=\"" + Posix("Data") + "\" type=\"recursive\" option_message=\"Keep &quot;saves&quot;?\" />\r\n"
      "<remove_registry_key key=\"Software\\Game\" value=\"Path\" flags=\"0\" />\r\n"
      "<uninstall_add_remove_programs product=\"Game &amp; Co\" />\r\n"
      "</uninstall>\r\n";
  // Compares the whole file, so line ends, blanks and order count too.
  EXPECT_EQ(Corvanta::Test::TempDir::ReadFile(Posix("Uninstall.xml")), expected);
}

// XML 1.0 allows neither \x01 nor \x07, even as a character reference, so such characters have to
// go. Here they sit in a path and in the product name.
TEST_F(CreateUninstallDataTest, LongKeysAndControlCharactersKeepTheFileWellFormed) {
  // A key of 49 characters leaves room for a single blank before the value; after a short key such
  // as Greeting the column is filled up with blanks.
  const std::string key(49, 'k');
  InstallerLocalization.Set(key.c_str(), "v");
  InstallerProductData.Set("ProductName", "Bell\x07 & Co");
  const std::string name = "odd\x01name.txt";
  ASSERT_EQ(manager.AddFile(1, Key(name).c_str(), &UninstallInfo::kNormal, ConflictResolution::kReplace, false).level, 0);
  auto create = Make(&CreateUninstallData::Create, "Uninstall.xml");
  Outcome outcome = Install({create.get()});
  ASSERT_TRUE(outcome.committed);
  ASSERT_EQ(outcome.executes[0].level, InstallerStatus::kSuccess) << outcome.executes[0].message;

  const std::string text = Corvanta::Test::TempDir::ReadFile(Posix("Uninstall.xml"));
  EXPECT_NE(text.find("<uninstall product=\"Bell &amp; Co\">\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\n" + key + " v\r\n"), std::string::npos) << text;  // exactly one blank
  EXPECT_NE(text.find("path=\"" + Posix("oddname.txt") + "\"  />"), std::string::npos) << text;
  // Without the cast a signed char would make bytes from 128 up negative, hence below 32, and a
  // non-ASCII temporary path would fail.
  for (char c : text) EXPECT_FALSE(static_cast<unsigned char>(c) < 32 && c != '\r' && c != '\n') << int(c);
}

// Goes through refusal at the conflict check, refusal at validation and an Execute without its
// file. "Data\..\..\x.xml" enters Data, returns to the target and then leaves it, so looking at
// the first part alone wouldn't catch it.
TEST_F(CreateUninstallDataTest, RefusedPathsAndFailures) {
  // Outside the target folder the file list may not write; without a target path a relative
  // path is no path the conflict manager takes.
  struct Case {
    const char* name;
    const char* path;
    const char* targetPath;  // null: the test folder
    const char* message;     // a part of the ConflictCheck's ERROR
  } cases[] = {
      {"climbs out of the target", "../Uninstall.xml", nullptr, "Uninstall.xml"},
      {"climbs out through a folder", "Data\\..\\..\\x.xml", nullptr, "x.xml"},
      {"relative without a target", "Uninstall.xml", "", "Uninstall.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager.Reset();
    // The empty string is a value of its own here, a state without a target, and so is kept apart
    // from null.
    state.targetPath = c.targetPath ? c.targetPath : PathToWindows(temp.Path()) + "\\";
    auto create = Make(&CreateUninstallData::Create, c.path);
    InstallerStatus check = create->ConflictCheck();
    EXPECT_EQ(check.level, InstallerStatus::kError);
    EXPECT_NE(check.message.find(c.message), std::string::npos) << check.message;
    EXPECT_EQ(manager.GetObjects().count(Key("Uninstall.xml")), 0u);
  }
  // The last case emptied the target path; the checks below need the test folder again.
  state.targetPath = PathToWindows(temp.Path()) + "\\";

  auto empty = Make(&CreateUninstallData::Create, "");
  InstallerStatus validated = empty->Validate();
  EXPECT_EQ(validated.level, InstallerStatus::kError);
  EXPECT_NE(validated.message.find("(CreateUninstallData::Validate)"), std::string::npos);

  // Without the pre-created file nothing is written and the open's error is the result.
  manager.Reset();
  auto create = Make(&CreateUninstallData::Create, "Uninstall.xml");
  // Registers the file but is not followed by a commit, so nothing stands at the path when Execute
  // opens it.
  ASSERT_EQ(create->ConflictCheck().level, InstallerStatus::kSuccess);
  InstallerStatus executed = create->Execute();
  EXPECT_EQ(executed.level, InstallerStatus::kError);
  EXPECT_NE(executed.action.kind, InstallerStatus::kActionNone);
  // The failed open must not create the file either.
  EXPECT_FALSE(Corvanta::Test::TempDir::Exists(Posix("Uninstall.xml")));

  InstallerStatus calculated = create->CalculateDiskSpaceAndInstallDuration();
  EXPECT_EQ(calculated.level, InstallerStatus::kSuccess);
  EXPECT_EQ(create->GetDiskSpace(), 65536);
  EXPECT_EQ(create->GetWeight(), 262144.0f);
}

TEST_F(CreateUninstallDataTest, BothElementsParseIntoTheirOperations) {
  RegisterUninstallOperations();
  const std::string document =
      "<multipass_install><create_uninstall_data path=\"Uninstall.xml\"/>"
      "<update_uninstall_data path=\"Old.xml\"/><create_uninstall_data bogus=\"1\"/></multipass_install>";
  FileOperationList list;
  InstallerStatus loaded = FileListParser::LoadFromMemory(document.data(), document.size(), list);
  // The unknown attribute is an error; its operation is made all the same.
  EXPECT_EQ(loaded.level, InstallerStatus::kError);
  EXPECT_NE(loaded.message.find("\"bogus\""), std::string::npos) << loaded.message;
  std::vector<std::string> paths;
  // Operations of the surrounding install element match neither cast and are passed over.
  for (size_t index = 0; index < list.GetCount(); ++index) {
    if (auto* create = dynamic_cast<CreateUninstallData*>(list.GetOperation(index)))
      paths.push_back("create " + create->GetPath());
    if (auto* update = dynamic_cast<UpdateUninstallData*>(list.GetOperation(index)))
      paths.push_back("update " + update->GetPath());
  }
  // List order is document order. The third entry has no path, since its single attribute was
  // refused, but the operation is there.
  EXPECT_EQ(paths, (std::vector<std::string>{"create Uninstall.xml", "update Old.xml", "create "}));
}

}  // namespace
}  // namespace Corvanta::Installer::Test
