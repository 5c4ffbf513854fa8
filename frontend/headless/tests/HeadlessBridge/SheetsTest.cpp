/*
 * Puts the installer's sheets to a HeadlessBridge and checks the answers that come back. Licence
 * and folder sheets go to a scripted presenter, and their callbacks store the answer in globals
 * that are reset before each sheet. Message sheets take another way: ShowMessages reaches the
 * bridge set with SetBridge, whose message presenter answers or waits, and that bridge must be
 * unset again before it is destroyed. The terminal presenter is asked directly, with typed lines
 * held in a pipe.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Frontend/Headless/StripAccelerator.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Messages.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/SheetPresenters.h"

namespace {

namespace I = Corvanta::Installer;
using Corvanta::Frontend::HeadlessBridge;
using Corvanta::Frontend::ScriptedPresenter;
using Corvanta::Frontend::TerminalPresenter;

// Sets or clears the licence setting for one test.
class LicenceSetting {
 public:
  explicit LicenceSetting(const char* value) {
    // A copy is kept, because the pointer from getenv may not survive the setenv below. Nothing
    // kept means the variable was unset, and the destructor unsets it again.
    if (const char* old = std::getenv(kName)) old_ = old;
    value ? setenv(kName, value, 1) : unsetenv(kName);
  }
  ~LicenceSetting() { old_ ? setenv(kName, old_->c_str(), 1) : unsetenv(kName); }

 private:
  static constexpr const char* kName = "CORVANTA_ACCEPT_LICENCE";
  std::optional<std::string> old_;
};

HeadlessBridge::Options With(Corvanta::Frontend::HeadlessPresenter* presenter) {
  HeadlessBridge::Options options;
  options.out = tmpfile();
  options.terminal = false;
  options.presenter = presenter;
  return options;
}

int32_t licenceAnswer;
void OnLicence(int32_t button) { licenceAnswer = button; }

// Button 1 agrees and 2 declines. A scripted answer wins even over the setting, and of the
// settings tried just "1" agrees: "yes" declines like an unset one.
TEST(HeadlessSheets, TheLicenceIsAnsweredByTheScriptThenTheSettingAndIsOtherwiseDeclined) {
  struct Case {
    const char* name;
    std::vector<int32_t> script;
    const char* setting;  // null: unset
    int32_t answer;
  } cases[] = {
      {"nothing", {}, nullptr, 2},
      {"setting 1", {}, "1", 1},
      {"setting 0", {}, "0", 2},
      {"setting yes", {}, "yes", 2},
      {"script agrees", {1}, nullptr, 1},
      {"script declines over the setting", {2}, "1", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LicenceSetting setting(c.setting);
    ScriptedPresenter presenter({c.script, {}});
    HeadlessBridge bridge(With(&presenter));
    // Neither answer is 0, so a callback that did not run fails the check.
    licenceAnswer = 0;
    bridge.ShowRtfSheet("Licence\\EULA.rtf", "&Agree", "(&D)isagree", OnLicence, true);
    EXPECT_EQ(licenceAnswer, c.answer);  // the callback has run before the sheet returned
  }
}

std::optional<std::string> pickedFolder;
std::string appendedFolder;
bool sheetClosed;
// A null folder means the sheet was cancelled; appended must not be null, since it is assigned to
// a string unchecked.
void OnFolder(const char* folder, const char* appended, bool closed) {
  pickedFolder = folder ? std::optional<std::string>(folder) : std::nullopt;
  appendedFolder = appended;
  sheetClosed = closed;
}

TEST(HeadlessSheets, TheFolderSheetTakesTheScriptedFolderThenTheOfferedOneInSlashForm) {
  // An empty optional in the folder list is a scripted cancel, which differs from a list with no
  // entries left.
  ScriptedPresenter presenter({{}, {std::string("/srv/games"), std::nullopt}});
  HeadlessBridge bridge(With(&presenter));
  struct Step {
    const char* name;
    std::optional<std::string> picked;
  } steps[] = {
      {"scripted folder", std::string("/srv/games")},
      {"scripted cancel", std::nullopt},
      {"script used up: the offered folder", std::string("/opt/Corvanta/")},
  };
  // The steps share one presenter and each sheet uses up one entry, so their order matters: the
  // third finds the script empty and gets the offered folder.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // A cancel must overwrite this with null; starting from null would hide a callback that did
    // not run.
    pickedFolder = "unset";
    sheetClosed = false;
    bridge.ShowPathSheet("\\opt\\Corvanta\\", "Gravok II", "Gravok II\\Data", 1 << 20, 0, OnFolder);
    EXPECT_EQ(pickedFolder, step.picked);
    EXPECT_EQ(appendedFolder, "Gravok II/Data");
    EXPECT_TRUE(sheetClosed);
  }
}

TEST(HeadlessSheets, TheInstallersMessageSheetsReachTheBridgesPresenterFromAnyThread) {
  I::ScriptedSheetPresenter messages({1});  // the first sheet is answered, the next one waits
  HeadlessBridge::Options options = With(nullptr);
  options.messages = &messages;
  HeadlessBridge bridge(options);
  I::SetBridge(&bridge);
  std::vector<I::InstallerStatus> results{I::InstallerStatus::MakeError("disk full")};
  int32_t first = 0, second = -1;
  std::thread worker([&] {
    first = I::ShowMessages(results, "Install failed", "OK", nullptr, 1);
    second = I::ShowMessages(results, "Retry?", "Retry", "Cancel", 2);
  });
  // Without this wait the cancel could come before the second sheet is up, which would then have
  // nothing to close it.
  ASSERT_TRUE(messages.WaitForSheets(2, 10000));
  I::CancelMessages();  // closes the waiting sheet from the main thread
  worker.join();
  I::SetBridge(nullptr);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, I::SheetPresenter::kCancelled);
  std::vector<I::ScriptedSheetPresenter::Sheet> sheets = messages.Sheets();
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets[0].heading, "Install failed");
  EXPECT_EQ(sheets[1].button2, "Cancel");
}

// What a sheet says of a file names it as a Linux user writes it.
TEST(HeadlessSheets, MessageSheetsShowPathsWithSlashes) {
  I::ScriptedSheetPresenter messages({1});
  HeadlessBridge::Options options = With(nullptr);
  options.messages = &messages;
  HeadlessBridge bridge(options);
  I::SetBridge(&bridge);
  const std::vector<I::InstallerStatus> results{
      I::InstallerStatus::MakeError("The file \"Data\\Tiles.dat\" could not be read."),
      I::InstallerStatus::MakeWarning("Audio\\Theme.wav was left out.")};
  // The one scripted answer lets this call return on the same thread; a second sheet here would
  // wait for a cancel.
  EXPECT_EQ(I::ShowMessages(results, "Installing Data\\Tiles.dat", "OK", nullptr, 1), 1);
  I::SetBridge(nullptr);
  const std::vector<I::ScriptedSheetPresenter::Sheet> sheets = messages.Sheets();
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].heading, "Installing Data/Tiles.dat");
  ASSERT_EQ(sheets[0].results.size(), 2u);
  EXPECT_EQ(sheets[0].results[0].message, "The file \"Data/Tiles.dat\" could not be read.");
  EXPECT_EQ(sheets[0].results[0].level, I::InstallerStatus::kError);
  EXPECT_EQ(sheets[0].results[1].message, "Audio/Theme.wav was left out.");
}

// The terminal presenter reading from a pipe that holds the user's typing.
struct Typed {
  explicit Typed(const std::string& input) {
    EXPECT_EQ(pipe(fds), 0);
    // The whole input is written before anyone reads, so it must fit the pipe's buffer.
    EXPECT_EQ(write(fds[1], input.data(), input.size()), ssize_t(input.size()));
    // With no writer left, the reader meets the end of input after the last byte instead of
    // waiting for more.
    close(fds[1]);
    out = tmpfile();
  }
  ~Typed() {
    close(fds[0]);
    fclose(out);
  }
  std::string Shown() {
    std::string text(4096, '\0');
    rewind(out);
    text.resize(fread(text.data(), 1, text.size(), out));
    return text;
  }
  int fds[2];
  FILE* out;
};

TEST(HeadlessTerminalPresenter, AsksAgainUntilAButtonIsTypedAndTheEndOfInputDeclines) {
  // A setting in the environment of the test run would answer in place of the typing.
  LicenceSetting unset(nullptr);
  struct Case {
    const char* name;
    const char* typed;
    int32_t answer;
  } cases[] = {
      {"agree", "1\n", 1},
      {"other text first", "yes\n\n2\n", 2},
      {"end of input", "", 2},
      {"last line without an end", "1", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Typed typed(c.typed);
    TerminalPresenter presenter(typed.fds[0], typed.out);
    // The path names no file, yet the question is still put and the typed answer still counts.
    EXPECT_EQ(presenter.AnswerLicence("/nonexistent/EULA.rtf", "Agree", "Disagree"), c.answer);
    EXPECT_NE(typed.Shown().find("[1] Agree  [2] Disagree"), std::string::npos);
  }
}

TEST(HeadlessTerminalPresenter, TheLicenceSettingAnswersWithoutReading) {
  LicenceSetting agree("1");
  Typed typed("2\n");
  TerminalPresenter presenter(typed.fds[0], typed.out);
  EXPECT_EQ(presenter.AnswerLicence("EULA.rtf", "Agree", "Disagree"), 1);
  char left[4];
  // The 2 is a byte count here: the typed digit and its line end.
  EXPECT_EQ(read(typed.fds[0], left, sizeof left), 2);  // the typed answer is still there
}

TEST(HeadlessTerminalPresenter, AnEmptyLineTakesTheOfferedFolderAndADashOrTheEndCancels) {
  struct Case {
    const char* name;
    const char* typed;
    std::optional<std::string> folder;
  } cases[] = {
      {"typed folder", "/home/me/games\n", std::string("/home/me/games")},
      {"empty line", "\n", std::string("/opt/")},
      {"dash", "-\n", std::nullopt},
      {"end of input", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Typed typed(c.typed);
    TerminalPresenter presenter(typed.fds[0], typed.out);
    EXPECT_EQ(presenter.ChooseFolder("/opt/", "Gravok II", "Gravok II", 5000000), c.folder);
  }
}

// A mark in full brackets goes with them and its letter: "Dis(&D)agree" loses four characters.
// Without the closing bracket just the & goes, so "(&A" gives "(A". A doubled && stands for one
// real &.
TEST(HeadlessSheets, StripAcceleratorRemovesTheMark) {
  struct Case {
    const char* label;
    const char* stripped;
  } cases[] = {
      {"&", ""},
      {"Agree", "Agree"},
      {"&Agree", "Agree"},
      {"Dis(&D)agree", "Disagree"},
      {"Agree (&A)", "Agree "},
      {"(&", "("},
      {"(&A", "(A"},
      {"A&&B", "A&B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Corvanta::Frontend::StripAccelerator(c.label), c.stripped);
  }
}

}  // namespace
