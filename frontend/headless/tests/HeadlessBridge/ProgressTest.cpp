/*
 * Drives a HeadlessBridge with progress calls and compares the exact text it writes, to a
 * temporary file in some tests and to a pseudo terminal in others. Report holds the run both forms
 * share: a file gets a line for each change, a terminal gets one line redrawn in place. Each test
 * ends its bridge in an inner scope before reading, so whatever the bridge writes at its end is
 * checked too.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "Corvanta/Frontend/Headless/HeadlessBridge.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Test/FakeClock.h"

namespace {

using Corvanta::Frontend::HeadlessBridge;

// What the bridge writes to a file that is no terminal.
std::string Written(FILE* file) {
  std::fflush(file);
  std::string text(1 << 16, '\0');
  rewind(file);
  text.resize(fread(text.data(), 1, text.size(), file));
  return text;
}

// One progress run through every way the installer reports progress.
void Report(HeadlessBridge& bridge) {
  bridge.ProgressSheetShow("Installing.xml");
  bridge.ProgressSheetSetMessage("Copying Data");
  bridge.ProgressSheetUpdateBar(0.25f, "");
  bridge.ProgressSheetUpdateBar(0.25f, "");  // no step: nothing new
  Corvanta::Installer::Widget* text = bridge.GetProgressTextWidget(0);
  ASSERT_NE(text, nullptr);
  bridge.SetWidgetText(text, "Levels.txt", "Installing %s", true);
  bridge.SetProgressValue(0.5f, 0);
  bridge.SetProgressValue(1.0f, 0);
}

TEST(HeadlessProgress, ElsewhereEachStepIsALineOfItsOwn) {
  FILE* out = tmpfile();
  HeadlessBridge::Options options;
  options.out = out;  // a file: no terminal, found out by the bridge itself
  {
    HeadlessBridge bridge(options);
    Report(bridge);
  }
  // Seven calls give six lines, because the repeated 0.25 changes nothing. The empty text passed
  // with 0.25 keeps "Copying Data", and the percentage is padded to three places.
  EXPECT_EQ(Written(out),
            "  0%  \n"
            "  0%  Copying Data\n"
            " 25%  Copying Data\n"
            " 25%  Installing Levels.txt\n"
            " 50%  Installing Levels.txt\n"
            "100%  Installing Levels.txt\n");
  fclose(out);
}

// The file list's paths are shown as a Linux user writes them, in the progress and in the lines
// printed below it; the texts themselves are not changed for anyone else.
TEST(HeadlessProgress, PathsAreShownWithSlashes) {
  FILE* out = tmpfile();
  HeadlessBridge::Options options;
  options.out = out;
  options.terminal = false;
  const std::string name = "Data\\Tiles.dat";
  {
    HeadlessBridge bridge(options);
    bridge.ProgressSheetSetMessage("Copying Data\\Maps");
    bridge.SetWidgetText(bridge.GetProgressTextWidget(0), name.c_str(), "Installing %s", true);
    // A new text and a new value in one call count as two steps: the text comes first at the old
    // 0%, then again at 50%.
    bridge.ProgressSheetUpdateBar(0.5f, "Data\\Levels.txt");
    bridge.NotifyInstallFinished("Installer", "Installed Audio\\Theme.wav");
  }
  EXPECT_EQ(Written(out),
            "  0%  Copying Data/Maps\n"
            "  0%  Installing Data/Tiles.dat\n"
            "  0%  Data/Levels.txt\n"
            " 50%  Data/Levels.txt\n"
            "Installer: Installed Audio/Theme.wav\n");
  EXPECT_EQ(name, "Data\\Tiles.dat");
  fclose(out);
}

TEST(HeadlessProgress, OnATerminalItIsOneLineThatRewritesItself) {
  int master, slave;
  winsize size{};
  size.ws_col = 64;
  size.ws_row = 24;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  FILE* out = fdopen(slave, "w");
  ASSERT_NE(out, nullptr);
  HeadlessBridge::Options options;
  options.out = out;
  {
    HeadlessBridge bridge(options);
    Report(bridge);
    bridge.ProgressSheetSetMessage(std::string(200, 'x').c_str());  // cut to the width, never wrapped
  }
  // This closes the slave end as well, so once the master has given up the buffered output its
  // read fails and the loop below ends.
  fclose(out);
  std::string shown;
  char buffer[4096];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) break;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, size_t(n));
  }
  close(master);
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;
  size_t last = shown.rfind('\r');
  ASSERT_NE(last, std::string::npos);
  // The bar takes 32 columns, a blank and "100%" bring it to 37, two more blanks to 39, and 24 x
  // follow: 63 of the 64 columns. The last one stays free, so that the terminal does not move to
  // the next line.
  EXPECT_EQ(shown.substr(last), "\r[##############################] 100%  " + std::string(64 - 37 - 3, 'x') + "\x1b[K");
  // Every redraw starts at the line's beginning and erases what the longer line before left.
  EXPECT_NE(shown.find("\r[###############---------------]  50%  Installing Levels.txt\x1b[K"), std::string::npos);
}

TEST(HeadlessProgress, OtherOutputStartsBelowTheLineAndTheLineComesBack) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  FILE* out = fdopen(slave, "w");
  HeadlessBridge::Options options;
  options.out = out;
  {
    HeadlessBridge bridge(options);
    bridge.SetProgressValue(0.5f, 0);
    bridge.NotifyInstallFinished("Gravok II", "Installation complete");
  }
  fclose(out);
  std::string shown;
  char buffer[4096];
  for (pollfd ready{master, POLLIN, 0}; poll(&ready, 1, 100) > 0;) {
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, size_t(n));
  }
  close(master);
  // The bridge ends the notice with a plain line feed; the terminal's output processing puts the
  // carriage return before it.
  size_t notice = shown.find("\r\x1b[KGravok II: Installation complete\r\n");
  ASSERT_NE(notice, std::string::npos) << shown;
  // Searching from the notice on leaves out the line drawn before it, so a match proves a second
  // drawing.
  EXPECT_NE(shown.find("\r[###############---------------]  50%\x1b[K", notice), std::string::npos);
}

TEST(HeadlessProgress, UnforcedTextsWithin100MsOfTheLastAreSkipped) {
  Corvanta::Test::FakeClock clock;
  FILE* out = tmpfile();
  HeadlessBridge::Options options;
  options.out = out;
  {
    HeadlessBridge bridge(options);
    Corvanta::Installer::Widget* text = bridge.GetProgressTextWidget(0);
    EXPECT_EQ(bridge.GetProgressTextWidget(1), nullptr);
    bridge.SetWidgetText(text, "a", "", false);
    clock.AdvanceMs(99);
    bridge.SetWidgetText(text, "b", "", false);  // skipped
    bridge.SetWidgetText(text, "c", "", true);
    // The clock now stands at 199 ms, exactly 100 after "c", and that is enough: the skipped span
    // ends just before 100.
    clock.AdvanceMs(100);
    // The % inside the text is not read as a format, %% becomes a single one, and %d stays as
    // written.
    bridge.SetWidgetText(text, "100%", "%s done, 50%% left %d", false);
  }
  EXPECT_EQ(Written(out), "  0%  a\n  0%  c\n  0%  100% done, 50% left %d\n");
  fclose(out);
}

// The page's progress text comes with the installer's localised format, which the line fills as
// the page does.
TEST(HeadlessProgress, ALocalisedFormatIsExpandedBeforeItIsFilled) {
  // Filling before expanding would look up "InstallingData/World.pak", for which there is no
  // entry.
  Corvanta::Installer::InstallerLocalization.Set("Installing%s", "Installing %s");
  FILE* out = tmpfile();
  HeadlessBridge::Options options;
  options.out = out;
  {
    HeadlessBridge bridge(options);
    bridge.SetWidgetText(bridge.GetProgressTextWidget(0), "Data/World.pak", "{Installing%s}", true);
  }
  // The table is shared by the whole process, so the entry must go before other tests run.
  Corvanta::Installer::InstallerLocalization.Clear();
  EXPECT_EQ(Written(out), "  0%  Installing Data/World.pak\n");
  fclose(out);
}

}  // namespace
