/*
 * Checks the path helpers, first those that work on text alone and then those that ask the disk or
 * the archive library. Most tests run a table of inputs through one function, with the row named
 * in the trace. Paths occur in two forms, with slashes as the system uses them and with
 * backslashes as the installer keeps them, and many rows mix the two because the helpers have to
 * accept either.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Archive/Tools/VrkPack.h"
#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

// Both sides are brought to one form before they are compared: separators unified, dots resolved,
// case ignored. "\Users\..\System\x" becomes "\System\x" and so lies under "\System\". The
// comparison goes by whole names, which is why "\SystemX\a" is not under "\System".
TEST(Paths, ContainmentComparesNormalisedPathsIgnoringCase) {
  struct Case {
    const char* name;
    const char* path;
    const char* folder;
    // When set, the folder itself does not count as being under it, only what lies below.
    bool strict;
    bool under;
  } cases[] = {
      {"below, folder without separator", "\\System\\Library", "\\System", false, true},
      {"the folder itself, strict", "\\system\\", "\\System\\", true, false},
      {"the folder itself, not strict", "\\system\\", "\\System\\", false, true},
      {"the folder without its separator", "\\System", "\\System\\", false, true},
      {"a longer name is no folder of it", "\\SystemX\\a", "\\System", false, false},
      {"climbing out of another folder", "\\Users\\..\\System\\x", "\\System\\", true, true},
      {"climbing out of the folder", "\\System\\..\\Users\\x", "\\System\\", false, false},
      {"dot and doubled separators", "\\.\\System\\\\Library\\.", "\\System\\", true, true},
      {"slash form against internal form", "/System/Library", "\\System\\", true, true},
      {"above the root stays at the root", "\\..\\..\\System\\x", "/System", true, true},
      {"the folder's own dots", "\\System\\Library", "\\Users\\..\\System\\.\\", true, true},
      {"an empty folder holds nothing", "\\System", "", false, false},
      {"relative and absolute differ", "System\\x", "\\System\\", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPathUnder(c.path, c.folder, c.strict), c.under);
  }
  // A null folder behaves like an empty one and holds nothing.
  EXPECT_FALSE(IsPathUnder("\\System\\x", nullptr, false));
}

TEST(Paths, SystemPathsAreTheSystemFolderAndThePlatformsOwn) {
  for (const char* path : {"\\System\\", "\\system\\Library\\x", "/usr/lib/x", "\\usr", "/etc/passwd", "/lib64/x",
                           "/lib", "/proc/1", "/opt/../usr/share"})
    EXPECT_TRUE(IsSystemPath(path)) << path;
  // Near misses: "/home/user/usr" has a system name only further down, and "/library" merely
  // begins like "/lib". An empty path belongs to no system folder.
  for (const char* path : {"\\Applications\\Game\\", "/opt/Game", "/home/user/usr", "/library/x", "/var/tmp", ""})
    EXPECT_FALSE(IsSystemPath(path)) << path;
}

// Either kind of separator can be the last one, and those before it stay as written. A split that
// would leave the key or the value empty is not made, so "key\" and "\value" come back whole as
// the key.
TEST(Paths, RegistryValueSpecsSplitAtTheirLastSeparator) {
  struct Case {
    const char* spec;
    const char* key;
    const char* value;
  } cases[] = {
      {"Software\\Game\\InstallPath", "Software\\Game", "InstallPath"},
      {"Software/Game\\Sub/InstallPath", "Software/Game\\Sub", "InstallPath"},
      {"InstallPath", "InstallPath", ""},
      {"key\\", "key\\", ""},
      {"\\value", "\\value", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(SplitRegistryValueSpec(c.spec), std::make_pair(std::string(c.key), std::string(c.value)));
  }
}

// The extension is compared as a whole, so "wav" does not match ".wave", and only in the last
// name: the folder "Audio.wav" is left alone.
TEST(Paths, ExtensionsAreReplacedOnlyWhenTheyMatchIgnoringCase) {
  struct Case {
    const char* path;
    const char* result;
  } cases[] = {
      {"Audio\\Intro.WAV", "Audio\\Intro.ogg"},
      {"Audio\\Intro.wav", "Audio\\Intro.ogg"},
      {"Audio\\Intro.wave", "Audio\\Intro.wave"},
      {"Audio\\Intro", "Audio\\Intro"},
      {"Audio.wav\\Intro.mp3", "Audio.wav\\Intro.mp3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string path = c.path;
    // Extensions are passed without their dot, and the path is changed in place.
    ReplaceExtension(&path, "wav", "ogg");
    EXPECT_EQ(path, c.result);
  }
}

TEST(Paths, ComponentsAreAppendedWithoutEmptyRuns) {
  std::vector<std::string> out;
  EXPECT_EQ(SplitPathComponents("\\a\\b\\", &out), 2);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
  out = {"x", "y", "z"};
  // The result is the size of the vector afterwards, not the number of names added: three were
  // there, two are appended, five is returned.
  EXPECT_EQ(SplitPathComponents("\\a\\b\\", &out), 5);
  EXPECT_EQ(out, (std::vector<std::string>{"x", "y", "z", "a", "b"}));
  out.clear();
  EXPECT_EQ(SplitPathComponents("a//b/\\c.txt", &out), 3);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c.txt"}));
  // Nothing is appended for an empty path or for separators alone, so the count stays at the three
  // names from before.
  EXPECT_EQ(SplitPathComponents("", &out), 3);
  EXPECT_EQ(SplitPathComponents("\\\\", &out), 3);
}

// Keeps everything up to and including the last separator and turns the slashes. A name without a
// separator has no folder, and null gives the same empty result.
TEST(Paths, TheFolderOfAPathIsInInternalForm) {
  EXPECT_EQ(PathGetFolder("/opt/Game/Data/x.xml"), "\\opt\\Game\\Data\\");
  EXPECT_EQ(PathGetFolder("\\opt\\Game\\"), "\\opt\\Game\\");
  EXPECT_EQ(PathGetFolder("x.xml"), "");
  EXPECT_EQ(PathGetFolder(nullptr), "");
}

class PathsOnDisk : public Test::TempDirTest {};

// Names are dropped from the end until a folder exists: "/Game/Data/" below the base loses "Data/"
// and then "Game/", leaving the base with its separator. The form of the input is kept, so a
// backslash path yields a backslash path. A relative path can run out of names and ends up empty.
TEST_F(PathsOnDisk, TheNearestExistingFolderKeepsItsSeparatorOrTheRoot) {
  const std::string base = temp.MakeFolder("Applications");
  // A plain file in the middle of a path exists but cannot serve as the folder, so the search has
  // to go past it.
  temp.WriteFile("Applications/file", "x");
  struct Case {
    const char* name;
    std::string path;
    std::string nearest;
  } cases[] = {
      {"missing folders below", base + "/Game/Data/", base + "/"},
      {"a missing file", base + "/Game", base + "/"},
      {"an existing folder without separator", base, base},
      {"an existing folder in internal form", PathToWindows(base + "/"), PathToWindows(base + "/")},
      {"a file is no folder", base + "/file/x", base + "/"},
      {"nothing below the root exists", "/corvanta-missing-folder/x/y", "/"},
      {"a relative path of nothing", "corvanta-missing-folder/x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetNearestExistingFolder(c.path.c_str()), c.nearest);
  }
}

TEST_F(PathsOnDisk, ArchivesArePrintedByTheirPath) {
  // Handle 0 stands for no particular archive, whereas a handle that belongs to no open archive
  // prints as unknown.
  EXPECT_EQ(ArchiveHandleToString(0), "<any>");
  EXPECT_EQ(ArchiveHandleToString(0x7777777777ull), "<unknown>");
  const std::string path = temp.Join("Data.vrk");
  ArchiveHandle archive = 0;
  std::string error;
  ASSERT_TRUE(Corvanta::ArchiveTools::VrkPack::CreateArchive(path, {}, &archive, &error)) << error;
  EXPECT_EQ(ArchiveHandleToString(archive), path);
  ASSERT_TRUE(Corvanta::ArchiveTools::VrkPack::CloseArchive(archive, path, &error)) << error;
  // The name is known only while the archive is open, so a message that needs it has to be built
  // before closing.
  EXPECT_EQ(ArchiveHandleToString(archive), "<unknown>");
}

}  // namespace
}  // namespace Corvanta::Installer
