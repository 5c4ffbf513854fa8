/*
 * Runs DetectInstalledProduct on a temporary install folder and compares the conditions it sets
 * with the files put there. The folder comes from the symbol OriginalInstallPath or, when that is
 * undefined, from the registry; product data can also name a version file whose first line becomes
 * part of a condition. RecordingConditions starts with its conditions true, so a false in the
 * result was set by detection. Symbols, product data and environment variables belong to the whole
 * process, so the fixture resets them after a test. The last test checks how ConcatStrings joins
 * and cuts.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Registry.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Installer {
namespace {

// Records what detection sets, starting from every condition set.
struct RecordingConditions {
  std::map<std::string, bool> set{{"G2Installed", true},
                                  {"Installed", true},
                                  {"G2MusicInstalled", true},
                                  {"G2MoviesInstalled", true},
                                  {"G2CharInstalled", true}};
  // A name not in the map yet is added, which is how the version conditions get in beside the five
  // it starts with.
  void SetCondition(const char* name, bool value) { set[name] = value; }
};

class Detection : public ::testing::Test {
 protected:
  // The variables are set before a test touches the registry or runs a detection, and both point
  // below the temporary folder, which is new for each test.
  void SetUp() override {
    ::setenv("CORVANTA_HOME", temp.Join("home").c_str(), 1);
    ::setenv("CORVANTA_SHARED_DIR", temp.Join("shared").c_str(), 1);
    folder = temp.MakeFolder("Gravok II");
  }
  void TearDown() override {
    InstallerProductData.Clear();
    Symbols.ResetToDefaults();
    ::unsetenv("CORVANTA_HOME");
    ::unsetenv("CORVANTA_SHARED_DIR");
  }

  Corvanta::Test::TempDir temp;
  std::string folder;
  RecordingConditions conditions;
};

TEST_F(Detection, EachPartIsARegularFileInTheEarlierFolder) {
  temp.WriteFile("Gravok II/Gravok II Game Data", "x");
  temp.WriteFile("Gravok II/Gravok II Movies", "x");
  temp.MakeFolder("Gravok II/Gravok II Music");  // a folder of that name does not count
  const std::map<std::string, bool> expected{{"G2Installed", true},
                                             {"Installed", false},
                                             {"G2MusicInstalled", false},
                                             {"G2MoviesInstalled", true},
                                             {"G2CharInstalled", false}};
  // The folder in either form, with or without its separator, or a file inside it.
  for (const std::string& path : {folder + "/", PathToWindows(folder) + "\\", folder + "/Gravok.app"}) {
    SCOPED_TRACE(path);
    Symbols.Set("OriginalInstallPath", path.c_str());
    RecordingConditions fresh;
    DetectInstalledProduct(fresh);
    EXPECT_EQ(fresh.set, expected);
  }
}

TEST_F(Detection, WithoutAnEarlierFolderOnlyTheFirstTwoAreCleared) {
  temp.WriteFile("Gravok II/Gravok II Game Data", "x");
  // The registry names a folder that does hold the game data. If the empty symbol fell back to it,
  // G2Installed would come out true instead of false.
  ASSERT_TRUE(SRegSaveString("Gravok II", "InstallPath", kRegistryRootCurrentUser, (folder + "/").c_str()));
  // A defined but empty key does not fall back to the registry.
  Symbols.Set("OriginalInstallPath", "");
  DetectInstalledProduct(conditions);
  const std::map<std::string, bool> cleared{{"G2Installed", false},
                                            {"Installed", false},
                                            {"G2MusicInstalled", true},
                                            {"G2MoviesInstalled", true},
                                            {"G2CharInstalled", true}};
  EXPECT_EQ(conditions.set, cleared);

  // Without the key the registry names the folder.
  Symbols.ResetToDefaults();
  ASSERT_FALSE(Symbols.HasSymbol("OriginalInstallPath"));
  // The recorder is used again on purpose. G2Installed goes from false to true and G2CharInstalled
  // from true to false, so both values come from this second run.
  DetectInstalledProduct(conditions);
  EXPECT_TRUE(conditions.set["G2Installed"]);
  EXPECT_FALSE(conditions.set["G2CharInstalled"]);
}

// The version an install records lets a file list tell an install it has updated already.
TEST_F(Detection, TheVersionFileOfTheInstallNamesItsVersion) {
  InstallerProductData.Set("InstalledVersionFile", "Gravok II Version");
  Symbols.Set("OriginalInstallPath", (folder + "/").c_str());
  // The version is the first line without its line end, so "2.2\r\nnotes\n" gives 2.2. Letters,
  // '-' and '_' may occur, as in 2.1-beta_3, but blanks and braces make the line no version, and
  // so does a length of 33 characters, as in the last case.
  struct Case {
    const char* name;
    const char* contents;  // null: no file
    const char* condition;  // null: none
  } cases[] = {
      {"a version", "2.1\n", "InstalledVersion-2.1"},
      {"without a line end", "2.1-beta_3", "InstalledVersion-2.1-beta_3"},
      {"the first line only", "2.2\r\nnotes\n", "InstalledVersion-2.2"},
      {"no file", nullptr, nullptr},
      {"empty", "", nullptr},
      {"not a version", "2.1 or so\n", nullptr},
      {"a brace", "{Version}\n", nullptr},
      {"too long", "123456789.123456789.123456789.123\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is deleted before a case starts, or the case without a file would read the contents
    // of the one before it.
    const std::string path = folder + "/Gravok II Version";
    ::unlink(path.c_str());
    if (c.contents) temp.WriteFile("Gravok II/Gravok II Version", c.contents);
    RecordingConditions fresh;
    DetectInstalledProduct(fresh);
    // Names recorded as false are left out, since detection may clear the version of the previous
    // case on this new recorder.
    std::vector<std::string> versions;
    for (const auto& [name, value] : fresh.set)
      if (name.rfind("InstalledVersion-", 0) == 0 && value) versions.push_back(name);
    EXPECT_EQ(versions, c.condition ? std::vector<std::string>{c.condition} : std::vector<std::string>{});
  }

  // A new detection takes back what an earlier one set.
  temp.WriteFile("Gravok II/Gravok II Version", "2.0\n");
  // SetCondition gives detection no way to ask which conditions are set, so it has to remember the
  // version name it set last in order to clear it on the next run. An empty install path, tried
  // further down, clears it too.
  DetectInstalledProduct(conditions);
  temp.WriteFile("Gravok II/Gravok II Version", "2.1\n");
  DetectInstalledProduct(conditions);
  EXPECT_FALSE(conditions.set["InstalledVersion-2.0"]);
  EXPECT_TRUE(conditions.set["InstalledVersion-2.1"]);
  Symbols.Set("OriginalInstallPath", "");
  DetectInstalledProduct(conditions);
  EXPECT_FALSE(conditions.set["InstalledVersion-2.1"]);

  // Only a regular file of the install folder counts: not a link, not a name that leads out.
  Symbols.Set("OriginalInstallPath", (folder + "/").c_str());
  temp.WriteFile("elsewhere", "9.9\n");
  const std::string path = folder + "/Gravok II Version";
  ::unlink(path.c_str());
  // The link has the expected name and leads to a file with a valid version, so being a link is
  // the one reason to refuse it. The other two names reach the same file through the parent
  // folder, once with each kind of separator.
  ASSERT_EQ(::symlink(temp.Join("elsewhere").c_str(), path.c_str()), 0);
  for (const char* name : {"Gravok II Version", "..\\elsewhere", "../elsewhere"}) {
    SCOPED_TRACE(name);
    InstallerProductData.Set("InstalledVersionFile", name);
    RecordingConditions fresh;
    DetectInstalledProduct(fresh);
    // Counts the name instead of reading its value, because it should not be mentioned at all, not
    // even as false.
    EXPECT_EQ(fresh.set.count("InstalledVersion-9.9"), 0u);
  }
}

// The limit applies to the joined text: 4000 characters from the first part leave room for 95 of
// the 100 from the second. A null pointer counts as an empty string.
TEST(ConcatStrings, JoinsAndCutsTo4095Characters) {
  EXPECT_EQ(ConcatStrings("a\\", "b"), "a\\b");
  EXPECT_EQ(ConcatStrings(nullptr, ""), "");
  EXPECT_EQ(ConcatStrings(std::string(4000, 'a').c_str(), std::string(100, 'b').c_str()),
            std::string(4000, 'a') + std::string(95, 'b'));
}

}  // namespace
}  // namespace Corvanta::Installer
