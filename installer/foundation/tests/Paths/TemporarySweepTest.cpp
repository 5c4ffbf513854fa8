/*
 * Checks the sweep that removes temporary files and folders left by the installer, and the folder
 * walk with its depth limit. Names are recorded when the installer makes them, and the sweep
 * deletes only what is both recorded and carries the given extension. A name leaves the record
 * when it is committed or swept, so whatever the user later creates under it stays. The record is
 * shared by the whole process, so the fixture empties it before and after a test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Test/PathsTesting.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

class TemporarySweep : public Test::TempDirTest {
 protected:
  void SetUp() override { Testing::ForgetTemporaryNames(); }
  void TearDown() override { Testing::ForgetTemporaryNames(); }

  // The internal form of a path below the folder, as the installer records it.
  std::string Named(const std::string& relative) const {
    // No closing separator is added, so a folder is recorded in the same form as a file.
    std::string path = temp.Join(relative);
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  void Record(const std::string& relative) const { RecordTemporaryName(Named(relative).c_str()); }
  bool Exists(const std::string& relative) const { return Corvanta::Test::TempDir::Exists(temp.Join(relative)); }
};

// Each survivor fails one condition: "x.TEMP" and "x.temp2" are recorded but their extension
// differs, while "user.temp" has the right one and was never recorded.
TEST_F(TemporarySweep, DeletesOnlyRecordedNamesWithTheExactExtension) {
  temp.MakeFolder("install/sub");
  // Only "y.temp" gets recorded, not what is inside it; a recorded folder goes together with its
  // contents.
  temp.MakeFolder("install/y.temp/inner");
  temp.MakeFolder("install/kept.temp");
  for (const char* file : {"x.temp", "x.TEMP", "x.temp2", "user.temp", "sub/z.temp", "y.temp/inner/data",
                           "kept.temp/data"})
    temp.WriteFile(std::string("install/") + file, "data");
  // Everything but the user's own "user.temp" was made by this installer.
  for (const char* name : {"x.temp", "x.TEMP", "x.temp2", "sub/z.temp", "y.temp", "kept.temp"})
    Record(std::string("install/") + name);
  // Committed under its final name: a "kept.temp" of the user's since is not ours.
  ForgetTemporaryName(Named("install/kept.temp").c_str());

  // The root may end in a separator or not: this sweep passes one, and the link test below deletes
  // without it.
  EXPECT_EQ(DeleteTemporaryFolders((Named("install") + "\\").c_str(), "temp", 6).level, InstallerStatus::kSuccess);

  struct Case {
    const char* path;
    bool kept;
  } cases[] = {
      {"install/x.temp", false},          {"install/sub/z.temp", false},  {"install/y.temp", false},
      {"install/x.TEMP", true},           {"install/x.temp2", true},      {"install/user.temp", true},
      {"install/kept.temp/data", true},   {"install/sub", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Exists(c.path), c.kept) << c.path;

  // What was swept is forgotten: the same name made again by the user stays.
  temp.WriteFile("install/x.temp", "the user's");
  (void)DeleteTemporaryFolders(Named("install").c_str(), "temp", 6);
  EXPECT_TRUE(Exists("install/x.temp"));
}

// Both links point to a folder beside the install tree, and nothing in that folder may disappear,
// even if a recorded name reaches it.
TEST_F(TemporarySweep, NeverFollowsALinkOutOfTheTree) {
  temp.MakeFolder("outside");
  temp.WriteFile("outside/inner.temp", "not ours to delete");
  temp.WriteFile("outside/data", "kept");
  temp.MakeFolder("install");
  ASSERT_EQ(symlink(temp.Join("outside").c_str(), temp.Join("install/link").c_str()), 0);
  // This link has the swept extension and is recorded below. Deleting it like a folder would empty
  // its target, so it has to be removed as a link.
  ASSERT_EQ(symlink(temp.Join("outside").c_str(), temp.Join("install/folder.temp").c_str()), 0);
  // Names through the link, and a recorded link that looks like one of our folders.
  Record("install/link/inner.temp");
  Record("install/folder.temp");

  (void)DeleteTemporaryFolders(Named("install").c_str(), "temp", 6);

  EXPECT_FALSE(Exists("install/folder.temp"));  // the link itself goes
  EXPECT_TRUE(Exists("install/link"));
  // Its name was recorded through the link, which is not enough to delete it.
  EXPECT_TRUE(Exists("outside/inner.temp"));
  EXPECT_TRUE(Exists("outside/data"));
}

TEST_F(TemporarySweep, TheWalkStopsAtTheDepthLimitAndKeepsWhatItCollected) {
  temp.MakeFolder("a/b/c");
  temp.WriteFile("a/f1", "");
  temp.WriteFile("a/b/f2", "");
  temp.WriteFile("a/b/c/f3", "");
  struct Case {
    // Counts the levels whose contents are listed. With 2, "a" and "a\b" are read: "a\b\c" is
    // found as a folder, but "f3" in it is not. With 3 that level is read too and nothing remains.
    int depth;
    // The return value: false means the lists are only a part of the tree, though still usable.
    bool complete;
    std::vector<std::string> files, folders;
  } cases[] = {
      {0, false, {}, {}},
      {2, false, {"a\\f1", "a\\b\\f2"}, {"a\\b", "a\\b\\c"}},
      {3, true, {"a\\f1", "a\\b\\f2", "a\\b\\c\\f3"}, {"a\\b", "a\\b\\c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    std::vector<std::string> files, folders, wantFiles, wantFolders;
    for (const std::string& f : c.files) wantFiles.push_back(Named(f));
    // The starting folder is not in its own list, and the comparison is exact, so a parent has to
    // come before what lies below it.
    for (const std::string& f : c.folders) wantFolders.push_back(Named(f));
    EXPECT_EQ(CollectFolderTree(Named("a"), &files, &folders, c.depth), c.complete);
    EXPECT_EQ(files, wantFiles);
    EXPECT_EQ(folders, wantFolders);
  }
  std::vector<std::string> files, folders;
  // A missing folder also reports false, so the result alone does not distinguish it from a walk
  // cut short.
  EXPECT_FALSE(CollectFolderTree(Named("missing"), &files, &folders, 6));
}

}  // namespace
}  // namespace Corvanta::Installer
