// The folder sheet's path rules: where it starts, and its verdict on a chosen folder.
#include "Corvanta/Frontend/Window/FolderSheetRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/TempDir.h"

namespace Corvanta::Frontend::Window {
namespace {

namespace I = Installer;

// The name must match the whole last component, letter case included, and the separator before it
// is kept: "/home/u/Games/Demo" gives "/home/u/Games/", and "/Demo" gives "/" instead of an empty
// path. In "/home/u/MyDemo" only the end of the component matches, so nothing is cut.
TEST(WindowFolderSheetRules, TheAppendedFolderIsCutOnlyWhenItIsTheLastComponent) {
  struct Case {
    const char* name;
    const char* path;
    const char* appended;
    const char* cut;
  } cases[] = {
      {"the last component", "/home/u/Games/Demo", "Demo", "/home/u/Games/"},
      {"with a trailing separator", "/home/u/Games/Demo/", "Demo", "/home/u/Games/"},
      {"in '\\' form", "C:\\Games\\Demo\\", "Demo", "C:/Games/"},
      {"a longer last component", "/home/u/Games/Demo Backup", "Demo", "/home/u/Games/Demo Backup"},
      {"a name that ends in it", "/home/u/MyDemo", "Demo", "/home/u/MyDemo"},
      {"an earlier component", "/home/u/Demo/Games", "Demo", "/home/u/Demo/Games"},
      {"under the root", "/Demo", "Demo", "/"},
      {"nothing appended", "/home/u/Demo", "", "/home/u/Demo"},
      {"letter case differs", "/home/u/demo", "Demo", "/home/u/demo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CutAppendedFolder(c.path, c.appended), c.cut);
  }
}

class WindowFolderVerdict : public ::testing::Test {
 protected:
  void SetUp() override {
    // The "text of " prefix makes each text differ from its key, so a verdict that returned the
    // bare key as its status would fail.
    for (const char* key : {"Win32_PleaseChooseDirectory", "Win32_NotEnoughSpace", "Win32_DirectoryExists",
                            "PathTooLong"}) {
      I::InstallerLocalization.Set(key, (std::string("text of ") + key).c_str());
    }
  }
  void TearDown() override { I::InstallerLocalization.ResetToDefaults(); }
  Corvanta::Test::TempDir temp;
};

TEST_F(WindowFolderVerdict, TheCheckDecidesTheStatusAndTheInstallButton) {
  const std::string games = temp.MakeFolder("Games");
  // The joined folder exists in every row, so the rule alone decides: 0 accepts it and
  // kFolderMustNotExist refuses it.
  temp.MakeFolder("Games/Demo");
  // UINT64_MAX stands for a size no disk can hold, so that row doesn't depend on the machine. The
  // last two rows differ only in modal, which changes the status text but neither the code nor the
  // button.
  struct Case {
    const char* name;
    uint64_t required;
    int32_t rule;
    const char* appended;
    bool modal;
    int32_t code;
    bool enabled;
    const char* status;
  } cases[] = {
      {"usable", 0, 0, "Demo", false, I::kFolderUsable, true, "text of Win32_PleaseChooseDirectory"},
      {"not enough space", UINT64_MAX, 0, "Demo", false, I::kFolderNotEnoughSpace, false,
       "text of Win32_NotEnoughSpace"},
      {"exists against the rule", 0, I::kFolderMustNotExist, "Demo", false, I::kFolderExists, false,
       "text of Win32_DirectoryExists"},
      {"refused while the choice is modal keeps the request", 0, I::kFolderMustNotExist, "Demo", true,
       I::kFolderExists, false, "text of Win32_PleaseChooseDirectory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FolderVerdict verdict = ValidateFolder(games, c.appended, c.required, c.rule, c.modal);
    EXPECT_EQ(verdict.fullPath, games + "/Demo");
    EXPECT_FALSE(verdict.tooLong);
    EXPECT_EQ(verdict.code, c.code);
    EXPECT_EQ(verdict.installEnabled, c.enabled);
    EXPECT_EQ(verdict.status, c.status);
  }
}

TEST_F(WindowFolderVerdict, AJoinedPathThatDoesNotFitIsRefusedNotCut) {
  // The 6 is the slash added here plus the five characters of "/Demo", so the folder has 1095
  // characters and the joined path 1100.
  const std::string longFolder = temp.Path() + "/" + std::string(1100 - temp.Path().size() - 6, 'a');
  ASSERT_EQ(longFolder.size() + 5, 1100u);  // with "/Demo"
  // Unlike a refusal by the rule, a path that is too long shows its own status in the modal choice
  // as well.
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal);
    FolderVerdict verdict = ValidateFolder(longFolder, "Demo", 0, 0, modal);
    EXPECT_TRUE(verdict.tooLong);
    EXPECT_FALSE(verdict.installEnabled);
    EXPECT_EQ(verdict.status, "text of PathTooLong");
    // The path is left empty, so no shortened path that names some other folder can be used by
    // mistake.
    EXPECT_EQ(verdict.fullPath, "");
  }
  // Exactly the most that fits is checked whole.
  const std::string fits = temp.Path() + "/" + std::string(kMaxFolderPathLength - temp.Path().size() - 6, 'a');
  // The folder is five characters short of the limit and "/Demo" fills them. The code and the
  // button are left unchecked, as this test is about length alone.
  FolderVerdict verdict = ValidateFolder(fits, "Demo", 0, 0, false);
  EXPECT_FALSE(verdict.tooLong);
  EXPECT_EQ(verdict.fullPath.size(), kMaxFolderPathLength);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
