/*
 * Exercises how the installer settles on the folder it installs to and what it checks there before
 * copying. A base folder is chosen from candidates, the product's own folder name is appended, and
 * the space below the result is compared with what is needed. The fixture turns the home and
 * applications folders into names inside a temporary tree through environment variables, while the
 * tests feed settings through the global InstallerProductData and InstallerLocalization. Those
 * outlive a single test, so they are reset in teardown. Expected paths are in backslash form with
 * a closing separator.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Corvanta/Installer/Foundation/Paths.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/FaultInjection.h"
#include "Corvanta/Test/TempDir.h"
#include "Paths/PathsInternal.h"

namespace Corvanta::Installer {
namespace {

using Corvanta::Test::TempDir;

class InstallLocation : public Test::TempDirTest {
 protected:
  // Only names are set here: neither "home" nor "apps" exists until a test creates it, so a test
  // that needs the applications folder has to call Folder("apps") itself.
  void SetUp() override {
    ::setenv("CORVANTA_HOME", temp.Join("home").c_str(), 1);
    ::setenv("CORVANTA_APPLICATIONS_DIR", temp.Join("apps").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("CORVANTA_HOME");
    ::unsetenv("CORVANTA_APPLICATIONS_DIR");
    InstallerProductData.Clear();
    InstallerLocalization.Clear();
  }
  // Creates the folder and returns it as the chooser reports folders, so "first" becomes the
  // temporary path in backslashes ending in "first\". Missing gives the same form without creating
  // anything.
  std::string Folder(const std::string& relative) const { return PathToWindows(temp.MakeFolder(relative)) + "\\"; }
  std::string Missing(const std::string& relative) const { return PathToWindows(temp.Join(relative)) + "\\"; }
};

// Candidates are taken in order and proved by creating something in them. With no usable candidate
// the home folder is returned even though it does not exist here, so a caller cannot conclude from
// the result that it can be written to.
TEST_F(InstallLocation, TheFirstBaseFolderThatTakesANewFolderIsChosen) {
  const std::string first = Folder("first"), second = Folder("second");
  struct Case {
    const char* name;
    std::vector<std::string> candidates;
    std::string chosen;
  } cases[] = {
      {"the first", {first, second}, first},
      {"past a missing folder", {Missing("none"), second}, second},
      {"none: the home folder, untested", {Missing("none"), Missing("other")}, Missing("home")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Internal::ChooseBaseInstallLocation(c.candidates), c.chosen);
  }
  // The probes are gone again: only empty folders can be removed.
  EXPECT_EQ(::rmdir(temp.Join("first").c_str()), 0);
  EXPECT_EQ(::rmdir(temp.Join("second").c_str()), 0);
}

TEST_F(InstallLocation, TheProductsBaseFolderIsTriedFirstAsWritten) {
  // Candidates are not checked for existence at this stage: "apps" has not been made and is still
  // listed, with the root as the last resort.
  EXPECT_EQ(Internal::BaseInstallLocationCandidates(), (std::vector<std::string>{Missing("apps"), "\\"}));
  InstallerProductData.Set("MacOS_BaseInstallLocation", "\\Games\\");
  EXPECT_EQ(Internal::BaseInstallLocationCandidates(), (std::vector<std::string>{"\\Games\\", Missing("apps"), "\\"}));
  ::unsetenv("CORVANTA_APPLICATIONS_DIR");
  // Index 1, because the product's own "\Games\" still holds index 0; without the variable "\opt\"
  // takes the place of the applications folder.
  EXPECT_EQ(Internal::BaseInstallLocationCandidates()[1], "\\opt\\");
}

TEST_F(InstallLocation, TheProductsFolderFollowsTheCachedBase) {
  // The folder has to exist before the first call below, since the base found then is the one that
  // is kept.
  const std::string apps = Folder("apps");
  InstallerProductData.Set("AppendToInstallLocation", "Corvanta/Gravok II");
  EXPECT_EQ(GetInstallLocation(), apps + "Corvanta\\Gravok II\\");
  // Worked out once: a folder that appears later changes nothing.
  InstallerProductData.Set("MacOS_BaseInstallLocation", Folder("games").c_str());
  // Product data now names another existing folder, yet the base stays as first worked out.
  EXPECT_EQ(GetDefaultBaseInstallLocation(), apps);
  // Only the base is kept. The appended name is read again on each call, so clearing it gives the
  // bare base folder.
  InstallerProductData.Set("AppendToInstallLocation", "");
  EXPECT_EQ(GetInstallLocation(), apps);
}

// The product's folder name stays in the base folder, as file-list paths stay in theirs.
TEST_F(InstallLocation, AProductFolderThatLeadsOutsideTheBaseIsRefused) {
  const std::string apps = Folder("apps");
  for (const char* extra : {"..", "..\\..\\etc", "Corvanta/../../Evil"}) {
    SCOPED_TRACE(extra);
    InstallerProductData.Set("AppendToInstallLocation", extra);
    // Starts out as success, so the error level seen afterwards can only have been set by the
    // call.
    InstallerStatus refused = InstallerStatus::OK;
    // A refused name still yields a usable path, the base alone; the status is what tells the
    // caller that the name was dropped.
    EXPECT_EQ(GetInstallLocation(&refused), apps);
    EXPECT_EQ(refused.level, InstallerStatus::kError);
    EXPECT_NE(refused.message.find("leads outside the folder"), std::string::npos) << refused.message;
  }
  // One level down, back to the base, then down again: the path never rises above the base, so it
  // passes. The dots stay in the result and only the slashes are turned.
  InstallerProductData.Set("AppendToInstallLocation", "Corvanta/../Gravok II");
  InstallerStatus accepted = InstallerStatus::OK;
  EXPECT_EQ(GetInstallLocation(&accepted), apps + "Corvanta\\..\\Gravok II\\");
  EXPECT_EQ(accepted.level, InstallerStatus::kSuccess);
}

TEST_F(InstallLocation, FreeSpaceIsCheckedOnTheNearestExistingFolder) {
  // The size formats are looked up as localized strings too, so they must be set along with the
  // message or the expected texts below could not come out.
  InstallerLocalization.Set("%.1fMB", "%.1f MB");
  InstallerLocalization.Set("%.1fGB", "%.1f GB");
  InstallerLocalization.Set("CertainDiskHas%sButNeeds%sToInstall%s", "%s: %s free, %s needed");
  const char* format = "{CertainDiskHas%sButNeeds%sToInstall%s}";
  // The space is asked for a path that does not exist, which is the usual state before an install.
  const std::string target = temp.Join("apps/Gravok II/Data/");  // nothing of it exists yet
  struct Case {
    const char* name;
    int64_t free;  // 0 also stands for a volume that cannot be asked
    uint64_t required;
    // The shortfall in bytes as decimal text: 1500000000 needed less 500000000 free gives
    // "1000000000". Sizes in the message count in powers of ten, so the same row reads 500.0 MB
    // and 1.5 GB.
    const char* missing;  // null: OK
    const char* message;
  } cases[] = {
      {"enough", 3000000000, 1500000000, nullptr, ""},
      {"exactly enough", 1500000000, 1500000000, nullptr, ""},
      {"too little", 500000000, 1500000000, "1000000000", "Gravok II: 500.0 MB free, 1.5 GB needed"},
      {"unknown space, nothing needed", 0, 0, nullptr, ""},
      {"unknown space", 0, 1, "1", "Gravok II: 0.0 MB free, 0.0 MB needed"},
      {"beyond 63 bits", 0, 18446744073709551615ull, "18446744073709551615",
       "Gravok II: 0.0 MB free, 18446744073.7 GB needed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Corvanta::Test::FaultInjection faults;
    // Set anew for every row, as the injected figure replaces what the volume would answer.
    faults.SetFreeSpace(c.free);
    const InstallerStatus status = CheckFreeDiskSpace(target.c_str(), "Gravok II", format, c.required);
    if (!c.missing) {
      EXPECT_EQ(status.level, InstallerStatus::kSuccess);
      // A success must carry no action either, or the caller would offer to solve a lack of space
      // that is not there.
      EXPECT_EQ(status.action.kind, InstallerStatus::kActionNone);
      continue;
    }
    EXPECT_EQ(status.level, InstallerStatus::kError);
    EXPECT_EQ(status.action.kind, InstallerStatus::kActionLackOfSpace);
    EXPECT_STREQ(status.action.text.c_str(), c.missing);
    EXPECT_EQ(status.message, c.message);
  }
}

// Both archives exist with the same contents; only the place differs. The one below the volumes
// folder counts as being on a disc, the other does not.
TEST_F(InstallLocation, ArchivesOnDiscsOrMissingAreToBeCopiedFirst) {
  ::setenv("CORVANTA_VOLUMES_DIR", temp.MakeFolder("volumes").c_str(), 1);
  temp.MakeFolder("volumes/Gravok II Disc 1");
  const std::string onDisc = temp.WriteFile("volumes/Gravok II Disc 1/UI.vrk", "x");
  const std::string onDisk = temp.WriteFile("UI.vrk", "x");
  EXPECT_TRUE(IsMissingOrOnDisc(PathToWindows(onDisc).c_str()));
  EXPECT_FALSE(IsMissingOrOnDisc(PathToWindows(onDisk).c_str()));
  EXPECT_TRUE(IsMissingOrOnDisc(temp.Join("missing.vrk").c_str()));
  EXPECT_TRUE(IsMissingOrOnDisc(temp.c_str()));  // a folder is no archive file
  ::unsetenv("CORVANTA_VOLUMES_DIR");
}

}  // namespace
}  // namespace Corvanta::Installer
