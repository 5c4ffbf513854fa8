/*
 * Checks which folders are accepted as an install destination and which code a refused one gets.
 * The check looks at the characters of the path, then at the free space, then at whether the
 * nearest existing folder is writable, and last at the rule passed in; the first failure decides.
 * The fixture answers the space and immutable probes from its own members and makes real folders
 * for the existence tests. The earlier install folder comes from the symbol OriginalInstallPath,
 * and the last test turns codes into messages.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/TempDir.h"
#include "InstalledProduct/FolderProbes.h"

namespace Corvanta::Installer {
namespace {

// Free space and the immutable flag come from fakes, so that the boundaries are exact and the
// flag needs no privileged file system.
class InstallFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    FolderProbes::Testing::SetFreeSpace([this](const std::string&) { return freeSpace; });
    // The set holds folders with a trailing slash, so the slash is added before the lookup and
    // both spellings of a folder match.
    FolderProbes::Testing::SetImmutable([this](const std::string& folder) {
      return immutable.count(StringEnsureTrailingChar(folder, '/')) != 0;
    });
    games = temp.MakeFolder("Games");
    earlier = temp.MakeFolder("Games/Gravok II");
  }
  void TearDown() override {
    // The fakes capture the fixture, so they have to be removed before it is destroyed.
    FolderProbes::Testing::SetFreeSpace(nullptr);
    FolderProbes::Testing::SetImmutable(nullptr);
    Symbols.ResetToDefaults();
    InstallerLocalization.ResetToDefaults();
  }

  Corvanta::Test::TempDir temp;
  std::string games, earlier;
  // Read when the probe is called, not when it is installed, so a test can change it between two
  // checks.
  uint64_t freeSpace = 1000;
  std::set<std::string> immutable;
};

TEST_F(InstallFolder, CharactersThenSpaceThenWritabilityThenTheRuleDecide) {
  Symbols.Set("OriginalInstallPath", (earlier + "/").c_str());
  const std::string file = temp.WriteFile("Games/plain file", "x");
  // Not created, so it stands for a new folder whose parent exists.
  const std::string missing = games + "/New Folder";
  const std::string inside = earlier + "/Expansion";
  // Rows that could fail in two ways fix the order: "/#" with an impossible space requirement
  // still reports the characters. With 1000 free, a need of 1000 passes and 1001 does not. "Gravok
  // II Copy" begins with the text of the earlier folder but is a different folder, so a bare
  // prefix comparison would refuse it wrongly. Rules other than 1 to 4 leave existence and the
  // earlier folder out of the decision.
  struct Case {
    const char* what;
    std::string path;
    uint64_t required;
    int32_t rule;
    int32_t code;
  } cases[] = {
      {"';' in a parent folder", games + "/a;b/Gravok", 0, 0, kFolderInvalidCharacters},
      {"'#' anywhere", games + "/Gravok #2", 0, 1, kFolderInvalidCharacters},
      {"characters before space", games + "/#", UINT64_MAX, 0, kFolderInvalidCharacters},
      {"space below the requirement", missing, 1001, 0, kFolderNotEnoughSpace},
      {"space equal to the requirement", missing, 1000, 0, kFolderUsable},
      {"rule 1, existing", earlier, 0, kFolderMustExist, kFolderUsable},
      {"rule 1, missing", missing, 0, kFolderMustExist, kFolderDoesNotExist},
      {"rule 1, a plain file", file, 0, kFolderMustExist, kFolderDoesNotExist},
      {"rule 2, existing", games, 0, kFolderMustNotExist, kFolderExists},
      {"rule 2, missing", missing, 0, kFolderMustNotExist, kFolderUsable},
      {"rule 3, the earlier folder", earlier, 0, kFolderNotInsideEarlier, kFolderInsideEarlier},
      {"rule 3, missing below it", inside, 0, kFolderNotInsideEarlier, kFolderInsideEarlier},
      {"rule 3, a sibling with the same start", earlier + " Copy", 0, kFolderNotInsideEarlier, kFolderUsable},
      {"rule 3, the parent", games, 0, kFolderNotInsideEarlier, kFolderUsable},
      {"rule 4, existing inside", earlier, 0, kFolderNewAndNotInsideEarlier, kFolderExists},
      {"rule 4, missing inside", inside, 0, kFolderNewAndNotInsideEarlier, kFolderInsideEarlier},
      {"rule 4, missing outside", missing, 0, kFolderNewAndNotInsideEarlier, kFolderUsable},
      {"rule 0 tests no existence", earlier, 0, 0, kFolderUsable},
      {"rule 5 tests no existence", inside, 0, 5, kFolderUsable},
      {"rule -1 tests no existence", file, 0, -1, kFolderUsable},
      {"internal form", PathToWindows(earlier), 0, kFolderNotInsideEarlier, kFolderInsideEarlier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The object keeps its last result, so the return value, GetResult and IsValid have to agree
    // after a check.
    InstallFolderCheck check;
    EXPECT_EQ(check.Check(c.path.c_str(), c.required, c.rule), c.code);
    EXPECT_EQ(check.GetResult(), c.code);
    EXPECT_EQ(check.IsValid(), c.code == kFolderUsable);
  }
}

// A probe result of 0 is compared like any other amount: 0 is less than 1 but enough for 0. The
// largest value against itself shows that the comparison does not overflow.
TEST_F(InstallFolder, NoSpaceMeasuredFailsEveryRequirementButZero) {
  freeSpace = 0;
  EXPECT_EQ(ValidateInstallFolder(games.c_str(), 1, 0), kFolderNotEnoughSpace);
  EXPECT_EQ(ValidateInstallFolder(games.c_str(), 0, 0), kFolderUsable);
  freeSpace = UINT64_MAX;
  EXPECT_EQ(ValidateInstallFolder(games.c_str(), UINT64_MAX, 0), kFolderUsable);
}

TEST_F(InstallFolder, TheEarlierFolderIsComparedIgnoringCaseInEitherForm) {
  const std::string candidate = earlier + "/Data";
  // Just the part below the temporary folder changes case. The four stored forms then differ from
  // the real path in case, in separators and in whether they end with one.
  std::string lower = temp.Path() + "/games/gravok ii";
  for (const std::string& stored : {lower + "/", lower, PathToWindows(lower) + "\\", PathToWindows(lower)}) {
    SCOPED_TRACE(stored);
    Symbols.Set("OriginalInstallPath", stored.c_str());
    EXPECT_EQ(ValidateInstallFolder(candidate.c_str(), 0, kFolderNotInsideEarlier), kFolderInsideEarlier);
    EXPECT_EQ(ValidateInstallFolder(earlier.c_str(), 0, kFolderNotInsideEarlier), kFolderInsideEarlier);
  }
  // An empty or undefined key holds nothing.
  Symbols.Set("OriginalInstallPath", "");
  // The candidate does not exist, so this rule could refuse it only for lying inside the earlier
  // folder, and an empty key names no such folder.
  EXPECT_EQ(ValidateInstallFolder(candidate.c_str(), 0, kFolderNewAndNotInsideEarlier), kFolderUsable);
  Symbols.ResetToDefaults();
  ASSERT_FALSE(Symbols.HasSymbol("OriginalInstallPath"));
  EXPECT_EQ(ValidateInstallFolder(candidate.c_str(), 0, kFolderNotInsideEarlier), kFolderUsable);
}

TEST_F(InstallFolder, AnImmutableNearestFolderIsNotWritable) {
  immutable.insert(earlier + "/");
  // The folder itself, and a missing folder below it through its nearest existing parent.
  EXPECT_EQ(ValidateInstallFolder(earlier.c_str(), 0, 0), kFolderNotWritable);
  // Neither New nor Deeper exists, so the search goes up to the immutable folder. The rule asks
  // for an existing folder and would fail too, but writability is tested before it.
  EXPECT_EQ(ValidateInstallFolder((earlier + "/New/Deeper").c_str(), 0, kFolderMustExist), kFolderNotWritable);
  EXPECT_EQ(ValidateInstallFolder((games + "/Other").c_str(), 0, 0), kFolderUsable);
  // The space test comes first.
  EXPECT_EQ(ValidateInstallFolder(earlier.c_str(), 1001, 0), kFolderNotEnoughSpace);
}

TEST_F(InstallFolder, EveryFailingCodeHasItsLocalisedMessage) {
  struct Case {
    int32_t code;
    const char* key;
  } cases[] = {
      {1, "Win32_InvalidDirectory"},      {2, "Win32_NotEnoughSpace"},
      {3, "Win32_DirectoryDoesNotExist"}, {4, "Win32_DirectoryExists"},
      {5, "CantInstallUnderRoDFolder"},   {7, "CannotWriteToDestination"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A key without a text comes back in angle brackets, so a missing translation shows up as its
    // key. Once the text is set, the same code returns it.
    EXPECT_EQ(InstallFolderErrorKey(c.code), std::string("<") + c.key + ">");
    InstallerLocalization.Set(c.key, (std::string("text of ") + c.key).c_str());
    EXPECT_EQ(InstallFolderErrorKey(c.code), std::string("text of ") + c.key);
  }
  // These codes have no message: 0 means usable, and the others are not among the failures listed
  // above.
  for (int32_t code : {0, 6, 8, -1}) EXPECT_EQ(InstallFolderErrorKey(code), "") << code;
}

}  // namespace
}  // namespace Corvanta::Installer
