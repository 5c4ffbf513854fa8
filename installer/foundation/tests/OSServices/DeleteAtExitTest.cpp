// The paths deleted when the installer quits, and the bundle's language.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "Corvanta/Installer/Foundation/OSServices.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Test/TempDir.h"
#include "OSServices/OSServicesInternal.h"

namespace Corvanta::Installer {
namespace {

using Corvanta::Test::TempDir;

class DeleteAtExit : public Test::TempDirTest {};

// The list is filled in an awkward order on purpose: a folder before its contents, one file in
// both path forms, and links to a file and to a folder. The processing has to sort this out
// itself, since a folder can only be removed once it is empty.
TEST_F(DeleteAtExit, FilesGoFirstThenTheFoldersTheyEmptiedAndLinksAreNotFollowed) {
  std::string data = temp.MakeFolder("data");
  std::string file = temp.WriteFile("data/a.xml", "a");
  // This folder is listed below, but the file in it is not. A deletion that emptied folders
  // recursively would take that file along.
  std::string kept = temp.MakeFolder("kept");
  temp.WriteFile("kept/unlisted", "stays, and so does its folder");
  std::string outside = temp.WriteFile("outside", "the link's target");
  std::string link = data + "/link";
  ASSERT_EQ(::symlink(outside.c_str(), link.c_str()), 0);
  // Listed as well, so the link has to go, while the folder it points to keeps its contents.
  std::string linkedFolder = temp.Join("linked");
  ASSERT_EQ(::symlink(kept.c_str(), linkedFolder.c_str()), 0);

  // The folder is listed before what it holds, and a file twice: neither may matter.
  for (const std::string& path : {data, PathToWindows(file), file, link, kept, linkedFolder})
    EXPECT_EQ(InstallerDeleteAtExit(path.c_str()).level, InstallerStatus::kSuccess);
  // Six calls give six entries, although the file was passed twice, so adding a path does not drop
  // duplicates. The second deletion of the file finds nothing there and must not disturb the rest.
  EXPECT_EQ(InstallerGetDeleteAtExitList().size(), 6u);
  InstallerProcessDeleteAtExitList();

  EXPECT_FALSE(TempDir::Exists(data));
  EXPECT_FALSE(TempDir::Exists(linkedFolder));
  // Only the link to this file was listed. If its text were gone, the deletion would have gone
  // through the link to the target.
  EXPECT_EQ(TempDir::ReadFile(outside), "the link's target");
  EXPECT_EQ(TempDir::ReadFile(kept + "/unlisted"), "stays, and so does its folder");
  // The list ends empty even though one listed folder could not be removed, so a later run does
  // not try it again.
  EXPECT_TRUE(InstallerGetDeleteAtExitList().empty());
}

// The needed order is file, bottom, middle, top: the reverse of the depth, whatever the order of
// listing. Taken as listed, top would still hold middle when its turn came, and would stay behind.
TEST_F(DeleteAtExit, FoldersGoDeepestFirstSoAParentListedBeforeItsChildGoesToo) {
  std::string top = temp.MakeFolder("top");
  std::string middle = temp.MakeFolder("top/middle");
  std::string bottom = temp.MakeFolder("top/middle/bottom");
  std::string file = temp.WriteFile("top/middle/bottom/data", "listed last, deleted first");
  std::string kept = temp.MakeFolder("kept");
  // An empty folder would be easy to remove, so only its absence from the list keeps it. It in
  // turn keeps its parent, which is listed.
  std::string unlisted = temp.MakeFolder("kept/unlisted");
  for (const std::string& path : {top, PathToWindows(middle), kept, bottom, file})
    ASSERT_EQ(InstallerDeleteAtExit(path.c_str()).level, InstallerStatus::kSuccess);

  InstallerProcessDeleteAtExitList();

  EXPECT_FALSE(TempDir::Exists(top));
  EXPECT_TRUE(TempDir::Exists(unlisted));  // a folder that holds what is not listed stays
  EXPECT_TRUE(InstallerGetDeleteAtExitList().empty());
}

TEST_F(DeleteAtExit, AFolderSwappedForALinkAfterListingStopsTheDeletionsBelowIt) {
  // Listed while it was a real folder; by exit someone has put a link to another folder there.
  std::string listed = temp.MakeFolder("listed");
  std::string file = temp.WriteFile("listed/data", "listed");
  std::string outside = temp.MakeFolder("outside");
  std::string victim = temp.WriteFile("outside/data", "not ours to delete");
  // Both paths are recorded while they name the test's own file and folder. What is stored has to
  // be judged again at exit, because the disk can change in between.
  for (const std::string& path : {file, listed}) ASSERT_EQ(InstallerDeleteAtExit(path.c_str()).level, 0);
  // The real folder must be gone before the link can take its name. From then on the listed path
  // listed/data leads to outside/data, which was never listed.
  ASSERT_TRUE(TempDir::RemoveTree(listed));
  ASSERT_EQ(::symlink(outside.c_str(), listed.c_str()), 0);

  InstallerProcessDeleteAtExitList();

  EXPECT_EQ(TempDir::ReadFile(victim), "not ours to delete");
  EXPECT_FALSE(TempDir::Exists(listed));  // the link itself stood where a listed name was
  EXPECT_TRUE(InstallerGetDeleteAtExitList().empty());
}

// One text and what the lookup of "Language" should give. The value is ignored when the entry is
// not to be found.
struct StringsCase {
  const char* name;
  std::string text;
  bool found;
  std::string value;
};

class StringsFile : public ::testing::TestWithParam<StringsCase> {};

TEST_P(StringsFile, GivesTheLanguageEntry) {
  const StringsCase& c = GetParam();
  // A marker that shows whether a failed lookup wrote to the output: it must still be there
  // afterwards.
  std::string value = "untouched";
  EXPECT_EQ(OSServices::FindStringsEntry(c.text, "Language", &value), c.found);
  EXPECT_EQ(value, c.found ? c.value : "untouched");
}

// The second text has an escaped quote inside the value, which must neither end the string nor
// keep its backslash. In the last one the semicolon after the first entry is missing, and the
// search gives up there although a complete Language entry follows. An entry inside an unclosed
// comment does not count.
INSTANTIATE_TEST_SUITE_P(
    Texts, StringsFile,
    ::testing::Values(StringsCase{"Plain", "\"Language\" = \"Deutsch\";\n", true, "Deutsch"},
                      StringsCase{"AmongOthersWithComments",
                                  "/* Localizable */\n\"Title\" = \"Spiel\"; // the title\n\"Language\"=\"Fran\\\"ais\";",
                                  true, "Fran\"ais"},
                      StringsCase{"Missing", "\"Title\" = \"Game\";", false, ""},
                      StringsCase{"Empty", "", false, ""},
                      StringsCase{"UnclosedString", "\"Language\" = \"Deu", false, ""},
                      StringsCase{"UnclosedComment", "/* \"Language\" = \"Deutsch\";", false, ""},
                      StringsCase{"NoSemicolon", "\"Title\" = \"x\" \"Language\" = \"Deutsch\";", false, ""}),
    [](const ::testing::TestParamInfo<StringsCase>& info) { return std::string(info.param.name); });

TEST(Language, IsEnglishWithoutAnEntryInTheBundle) { EXPECT_EQ(InstallerGetLanguage(), "English"); }

}  // namespace
}  // namespace Corvanta::Installer
