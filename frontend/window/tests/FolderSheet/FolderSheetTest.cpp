// The folder sheet on the fake backend, with and without a folder chooser.
#include "Corvanta/Frontend/Window/FolderSheet.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../Sheets/SheetFixtures.h"
#include "Corvanta/Installer/FileList/InstalledProduct.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "FixedTypeface.h"
#include "SheetScript.h"

namespace Corvanta::Frontend::Window {
namespace {

using Test::Key;
using Test::KeyEvent;
using Test::SheetWindow;
using Test::TextEvent;
using State = Platform::FolderChooser::State;

// One call of the sheet's callback. A missing folder is kept apart from an empty one, so a test
// can tell a cancelled sheet from an odd path.
struct Answer {
  std::optional<std::string> folder;  // none: cancelled
  std::string appended;
  bool closed = false;
};
// Lives outside the fixture because RecordAnswer is a plain function with no argument that could
// carry the fixture. It outlasts a test, so SetUp has to empty it.
std::vector<Answer> answers;
void RecordAnswer(const char* folder, const char* appended, bool closed) {
  // The folder and the appended name are copied into strings, so the tests can read them after
  // Show has returned without relying on the callback's pointers. A null folder becomes nullopt
  // before a string is built from it.
  answers.push_back({folder ? std::optional<std::string>(folder) : std::nullopt, appended, closed});
}

class WindowFolderSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    answers.clear();
    // The programs folder stays empty, so the default for each test is a sheet without a chooser
    // and with an editable path. A test that wants a chooser sets its own.
    Platform::Testing::UseDesktopProgramsFrom({programs.Path()});  // no zenity
    // Each text is set to its own key, so a test can compare a status with the key's name and
    // doesn't depend on the real wording.
    for (const char* key : {"Win32_PleaseChooseDirectory", "Win32_InvalidDirectory", "Win32_DirectoryDoesNotExist",
                            "Win32_DirectoryExists", "PathTooLong", "MacOS_InstallationSize",
                            "MacOS_AvailableDiskSpace"}) {
      Installer::InstallerLocalization.Set(key, key);
    }
    // The '&' marks are there on purpose: the first test expects the titles "Install" and
    // "Cancel", without them.
    Installer::InstallerLocalization.Set("OK", "&Install");
    Installer::InstallerLocalization.Set("Cancel", "Can&cel");
    games = temp.MakeFolder("Games");
  }
  // The desktop programs, the chooser, the modal flag and the localized texts are all shared by
  // the whole process. Each is put back here, or the next test would start with this one's
  // settings.
  void TearDown() override {
    Platform::Testing::UseDesktopProgramsFrom({});
    Platform::Testing::SetFolderChooser({});
    Installer::GetInstallerEngine().SetModalFolderChoice(false);
    Installer::InstallerLocalization.ResetToDefaults();
  }

  // The middle of a control in window coordinates. A control's frame is relative to its sheet, so
  // the sheet's corner is added: with the sheet's left at 100 and a frame from 20 to 60, x is 100
  // + 40 = 140.
  Vector2I At(const SheetControl& control) {
    const RectI sheet = window.layer.SheetRect(folder.GetSheet());
    const RectI& f = control.Frame();
    return {sheet.left + (f.left + f.right) / 2, sheet.top + (f.top + f.bottom) / 2};
  }
  void Click(const SheetControl& control) { window.Click(At(control)); }
  // Sends one text event for each byte, so it suits ASCII only; a longer UTF-8 character would
  // arrive as several characters. The cast to uint8_t keeps a byte above 127 from turning into a
  // huge value where char is signed.
  void Type(const std::string& text) {
    for (char c : text) window.backend.Inject(TextEvent(uint8_t(c)));
  }

  Corvanta::Test::TempDir temp;
  Corvanta::Test::TempDir programs;
  std::string games;
  SheetWindow window;
  FixedTypeface typeface;
  // Declared last because it is built from the window's layer and loop and from the typeface.
  // Members are destroyed in reverse order, so the sheet goes before the things it refers to.
  FolderSheet folder{window.layer, window.loop, typeface};
};

TEST_F(WindowFolderSheet, TheOfferedFolderIsShownCutAndInstallAnswersItInBackslashForm) {
  // Filled inside the script and checked after it, because the path view is hidden once the sheet
  // has ended.
  std::vector<PathView::Row> rows;
  // Show returns only when the sheet has ended, so whatever has to happen while it is open is
  // handed to the loop as script steps before Show is called.
  SheetScript script(window.loop, {[&] {
    // The offered path ends in the appended name, so "Demo" is cut and the separator before it
    // stays: ".../Games/Demo" gives ".../Games/".
    EXPECT_EQ(folder.Chosen(), games + "/");
    EXPECT_EQ(folder.PathField().Text(), games + "/");
    rows = folder.View().Rows();
    EXPECT_TRUE(folder.View().IsVisible());
    EXPECT_EQ(folder.Status().Text(), "Win32_PleaseChooseDirectory");
    EXPECT_EQ(folder.Install().Title(), "Install");
    EXPECT_EQ(folder.Cancel().Title(), "Cancel");
    EXPECT_EQ(folder.SizeText().Text(), "MacOS_InstallationSize " + Installer::FormatByteSize(2048, true));
    EXPECT_TRUE(folder.SelectFolder().IsHidden());  // no chooser: the path is typed
    EXPECT_TRUE(folder.PathField().IsEditable());
    Click(folder.Install());
  }});
  folder.Show(games + "/Demo", "Demo", "Demo", 2048, 0, RecordAnswer);
  ASSERT_EQ(answers.size(), 1u);
  // The chosen path already ends in a separator, and the answer still has just one backslash at
  // its end.
  EXPECT_EQ(answers[0].folder, Installer::PathToWindows(games) + "\\");
  EXPECT_EQ(answers[0].appended, "Demo");
  EXPECT_TRUE(answers[0].closed);
  // At least the new folder, Games and one folder above it. This has to be an ASSERT, since the
  // next lines index into the rows.
  ASSERT_GE(rows.size(), 3u);
  // The rows run from the innermost folder outwards. Demo has the new-folder icon because the test
  // made only Games on the disk.
  EXPECT_EQ(rows[0], (PathView::Row{"Demo", PathView::Icon::kNewFolder}));
  EXPECT_EQ(rows[1], (PathView::Row{"Games", PathView::Icon::kFolder}));
  EXPECT_FALSE(folder.View().IsVisible());  // hidden when the sheet ends
  // The sheet grew by the rows beyond the first.
  EXPECT_EQ(folder.GetSheet().Size().y, FolderSheet::kBaseSize.y + int32_t(rows.size() - 1) * PathView::kRowHeight);
}

TEST_F(WindowFolderSheet, ATypedPathIsCheckedAsItIsTyped) {
  std::vector<bool> enabled;
  std::vector<std::string> statuses;
  // Notes the button and the status at one moment. It is called from a later step than the typing
  // it looks at, so the typed events have been handled by then.
  auto look = [&] {
    enabled.push_back(folder.Install().IsEnabled());
    statuses.push_back(folder.Status().Text());
  };
  // No chooser is set, so the path field can be edited and what is typed goes to the end of the
  // offered path: "Games" becomes "Games#2", which is refused.
  SheetScript script(window.loop, {
                                      [&] { Type("#2"); },
                                      [&] {
                                        look();
                                        window.backend.Inject(KeyEvent(Key::kReturn));  // disabled: nothing
                                        // Two backspaces take away the '2' and the '#', and "New"
                                        // then makes the path end in "GamesNew".
                                        window.backend.Inject(KeyEvent(Key::kBackspace));
                                        window.backend.Inject(KeyEvent(Key::kBackspace));
                                        Type("New");
                                      },
                                      [&] {
                                        look();
                                        // Install is enabled now, so the same key that did nothing
                                        // before ends the sheet with an answer.
                                        window.backend.Inject(KeyEvent(Key::kReturn));
                                      },
                                  });
  folder.Show(games, "Demo", "Demo", 0, 0, RecordAnswer);
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
  EXPECT_EQ(statuses, (std::vector<std::string>{"Win32_InvalidDirectory", "Win32_PleaseChooseDirectory"}));
  // A single answer also shows that the first Return, pressed while Install was disabled, gave
  // none.
  ASSERT_EQ(answers.size(), 1u);
  // GamesNew was never made on the disk; with a rule of 0 a folder that doesn't exist yet is
  // accepted. The typed path has no separator at its end, so the answer gains one.
  EXPECT_EQ(answers[0].folder, Installer::PathToWindows(games + "New") + "\\");
}

TEST_F(WindowFolderSheet, TheChooserReplacesTheFolderWhileTheSheetGoesOn) {
  const std::string other = temp.MakeFolder("Other Games");
  std::string start;
  // The sheet asks this function for a chooser, and the folder it passes is kept so the test can
  // check where choosing starts. The function is process-wide and captures locals by reference, so
  // TearDown must clear it before another test shows a sheet.
  Platform::Testing::SetFolderChooser([&](const std::string& s, const std::string&) {
    start = s;
    return std::make_unique<Platform::Testing::FakeFolderChooser>(3, State::kChosen, other);
  });
  std::vector<std::string> chosen;
  SheetScript script(window.loop, {
                                      [&] {
                                        EXPECT_FALSE(folder.SelectFolder().IsHidden());
                                        // With a chooser at hand the path is picked, not typed, so
                                        // the field is read-only.
                                        EXPECT_FALSE(folder.PathField().IsEditable());
                                        Click(folder.SelectFolder());
                                      },
                                      [&] { chosen.push_back(folder.Chosen()); },  // still choosing
                                      [&] {
                                        chosen.push_back(folder.Chosen());
                                        Click(folder.Install());
                                      },
                                  });
  folder.Show(games + "/Demo", "Demo", "Demo", 0, 0, RecordAnswer);
  EXPECT_EQ(start, games + "/");
  // The step after the click still sees the old folder, because the sheet's loop keeps running
  // while the chooser is open. One step later the choice has arrived.
  EXPECT_EQ(chosen, (std::vector<std::string>{games + "/", other}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].folder, Installer::PathToWindows(other) + "\\");
}

TEST_F(WindowFolderSheet, AChooserClosedWithoutAChoiceChangesNothing) {
  Platform::Testing::SetFolderChooser([&](const std::string&, const std::string&) {
    return std::make_unique<Platform::Testing::FakeFolderChooser>(0, State::kCancelled, "");
  });
  SheetScript script(window.loop, {[&] { Click(folder.SelectFolder()); },
                                   [&] {
                                     // Here the offered path doesn't end in "Demo", so nothing was
                                     // cut and no separator was left at the end.
                                     EXPECT_EQ(folder.Chosen(), games);
                                     window.backend.Inject(KeyEvent(Key::kEscape));
                                   }});
  folder.Show(games, "Demo", "Demo", 0, 0, RecordAnswer);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].folder, std::nullopt);  // Escape cancels
  // Cancelling also clears the sheet's own choice, so a caller can't read the last folder from it
  // by mistake.
  EXPECT_EQ(folder.Chosen(), "");
}

TEST_F(WindowFolderSheet, AJoinedPathTooLongKeepsInstallDisabled) {
  // The folder alone is 1101 characters long, games plus the slash plus 1100 - games.size(), and
  // "/Demo" makes it 1106. The subtraction is unsigned, so the temporary path has to stay shorter
  // than 1100.
  const std::string longFolder = games + "/" + std::string(1100 - games.size(), 'a');
  SheetScript script(window.loop, {[&] {
                                     EXPECT_TRUE(folder.Verdict().tooLong);
                                     EXPECT_FALSE(folder.Install().IsEnabled());
                                     EXPECT_EQ(folder.Status().Text(), "PathTooLong");
                                     Click(folder.Install());  // nothing
                                   },
                                   [&] { Click(folder.Cancel()); }});
  folder.Show(longFolder, "Demo", "Demo", 0, 0, RecordAnswer);
  // Both steps ran, so the click on the disabled Install did not end the sheet before Cancel was
  // clicked.
  EXPECT_TRUE(script.Done());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].folder, std::nullopt);
}

TEST_F(WindowFolderSheet, ItReturnsAfterItsCallbackWhetherOrNotTheChoiceIsModal) {
  // Makes the full path exist, which is what kFolderMustNotExist refuses further down.
  temp.MakeFolder("Games/Demo");
  for (bool modal : {false, true}) {
    SCOPED_TRACE(modal);
    // SetUp runs once for the whole test, so the second round has to drop the first round's answer
    // itself.
    answers.clear();
    Installer::GetInstallerEngine().SetModalFolderChoice(modal);
    std::string status;
    SheetScript script(window.loop, {[&] {
      EXPECT_TRUE(answers.empty());
      status = folder.Status().Text();
      Click(folder.Cancel());
    }});
    folder.Show(games + "/Demo", "Demo", "Demo", 0, Installer::kFolderMustNotExist, RecordAnswer);
    ASSERT_EQ(answers.size(), 1u);  // before Show returned
    EXPECT_EQ(answers[0].folder, std::nullopt);
    // The folder exists against the rule: the modal choice keeps asking to choose.
    EXPECT_EQ(status, modal ? "Win32_PleaseChooseDirectory" : "Win32_DirectoryExists");
  }
}

TEST_F(WindowFolderSheet, TheFindModeAppendsNothingAndWantsAnExistingFolder) {
  std::vector<bool> enabled;
  SheetScript script(window.loop, {[&] {
                                     enabled.push_back(folder.Install().IsEnabled());
                                     // Appended to the offered path, this gives "Games/Missing".
                                     // Find mode looks for a folder that is already there, so
                                     // Install goes from enabled to disabled.
                                     Type("/Missing");
                                   },
                                   [&] {
                                     enabled.push_back(folder.Install().IsEnabled());
                                     EXPECT_EQ(folder.Status().Text(), "Win32_DirectoryDoesNotExist");
                                     Click(folder.Cancel());
                                   }});
  folder.ShowFindGamePath(games, "Demo", RecordAnswer);
  EXPECT_EQ(enabled, (std::vector<bool>{true, false}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].appended, "");
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
