// The bridge's licence, folder and progress sheets: the window's own on the main thread, and the
// engine's folder choice through them.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../Sheets/SheetFixtures.h"
#include "Corvanta/Frontend/Window/FolderSheet.h"
#include "Corvanta/Frontend/Window/LicenceSheet.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Engine/InstallFolder.h"
#include "Corvanta/Installer/Foundation/Bridge.h"
#include "Corvanta/Installer/Foundation/Strings.h"
#include "Corvanta/Installer/Foundation/Symbols.h"
#include "Corvanta/Installer/State/Engine.h"
#include "Corvanta/Installer/State/InstallerState.h"
#include "Corvanta/Platform/Test/DesktopTesting.h"
#include "Corvanta/Test/TempDir.h"
#include "SheetScript.h"

namespace Corvanta::Frontend::Window {
namespace {

using Test::Event;
using Test::Key;
using Test::KeyEvent;
using Test::SheetWindow;

// The bridge is given plain functions, which cannot reach the fixture, so the answers are kept
// here and cleared before each test.
std::vector<int32_t> licenceAnswers;
void RecordLicence(int32_t button) { licenceAnswers.push_back(button); }
std::vector<std::string> folderAnswers;
// A null folder gets a text of its own, since a std::string must not be built from a null pointer.
void RecordFolder(const char* folder, const char*, bool) { folderAnswers.push_back(folder ? folder : "(none)"); }

class WindowBridgeFolderSheets : public ::testing::Test {
 protected:
  // Options() already reads the window member here, which works because window is declared before
  // bridge. The same order destroys the bridge first, while the loop and layer it was given still
  // exist.
  WindowBridgeFolderSheets() : bridge(window.loop, Options()) {}
  void SetUp() override {
    licenceAnswers.clear();
    folderAnswers.clear();
    Platform::Testing::UseDesktopProgramsFrom({programs.Path()});  // no zenity
  }
  void TearDown() override {
    // The bridge is a member of this fixture and the installer's pointer to it is global, so the
    // pointer is cleared before the fixture goes. The engine, the product data and the program
    // folders also outlive a test and are put back below.
    Installer::SetBridge(nullptr);
    Platform::Testing::UseDesktopProgramsFrom({});
    Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
    (void)Installer::ConsumeCancelledFolderChoice();
    engine.ClearStopRequest();
    engine.SetBusy(false);
    Installer::InstallerProductData.ResetToDefaults();
  }
  WindowBridge::Options Options() {
    WindowBridge::Options options;
    options.sheets = &window.layer;
    return options;
  }
  // A control's frame is relative to its sheet, so the sheet's corner is added to the frame's
  // middle: a sheet at left 100 with a control from 20 to 60 is clicked at 140.
  void ClickOn(Sheet& sheet, const SheetControl& control) {
    const RectI at = window.layer.SheetRect(sheet);
    const RectI& f = control.Frame();
    window.Click({at.left + (f.left + f.right) / 2, at.top + (f.top + f.bottom) / 2});
  }

  Corvanta::Test::TempDir temp;
  Corvanta::Test::TempDir programs;
  SheetWindow window;
  WindowBridge bridge;
};

TEST_F(WindowBridgeFolderSheets, TheLicenceSheetShowsTheDocumentWithTheLabelsStripped) {
  const std::string document = temp.WriteFile("EULA.html", "<p>Terms.</p>");
  LicenceSheet& licence = *bridge.GetLicenceSheet();
  std::vector<std::string> titles;
  // The script must be in place before the sheet is asked for, because the call below returns only
  // after the answer. The titles are copied while the sheet is up and compared afterwards.
  SheetScript script(window.loop, {[&] {
    titles = {licence.First().Title(), licence.Second().Title()};
    EXPECT_EQ(licence.View().Layout().lines.size(), 1u);
    window.backend.Inject(KeyEvent(Key::kReturn));
  }});
  bridge.ShowRtfSheet(Installer::PathToWindows(document).c_str(), "&Agree", "Disagree (&D)", RecordLicence, true);
  // A lone "&" is dropped, but "(&D)" goes as a whole and leaves the space before it, hence
  // "Disagree " with a space at its end.
  EXPECT_EQ(titles, (std::vector<std::string>{"Agree", "Disagree "}));
  EXPECT_EQ(licenceAnswers, std::vector<int32_t>{1});
}

TEST_F(WindowBridgeFolderSheets, AFolderSheetCancelledFromAPageCommandLeavesNoStopRequest) {
  Installer::SetBridge(&bridge);
  Installer::GetInstallerState().installFolder = temp.Path() + "/";
  Installer::InstallerProductData.Set("AppendToInstallLocation", "Demo");
  Installer::InstallerEngine& engine = Installer::GetInstallerEngine();
  FolderSheet& folder = *bridge.GetFolderSheet();
  // The same cancel is run with the engine idle and busy, since the busy flag decides whether the
  // stop request outlives the choice.
  for (bool inRequest : {false, true}) {
    SCOPED_TRACE(inRequest);
    engine.SetBusy(inRequest);
    bool answeredBeforeReturn = false;
    SheetScript script(window.loop, {[&] { ClickOn(folder.GetSheet(), folder.Cancel()); }});
    Installer::ChooseInstallFolder(true);
    answeredBeforeReturn = !folder.GetSheet().IsUp();
    EXPECT_TRUE(answeredBeforeReturn);
    // Outside a request the choice withdrew its own stop; inside one it stops that request only.
    EXPECT_EQ(engine.IsStopRequested(), inRequest);
    // Asking also clears: in the busy pass this returns true and takes the stop request away with
    // it, so the stop has to be checked before this line and its absence after.
    EXPECT_EQ(Installer::ConsumeCancelledFolderChoice(), inRequest);
    EXPECT_FALSE(engine.IsStopRequested());  // the next install request is not ended in silence
  }
}

TEST_F(WindowBridgeFolderSheets, TheFolderSheetAnswersTheChosenFolder) {
  SheetScript script(window.loop, {[&] {
    FolderSheet& folder = *bridge.GetFolderSheet();
    ClickOn(folder.GetSheet(), folder.Install());
  }});
  bridge.ShowPathSheet(Installer::PathToWindows(temp.Path() + "/Demo").c_str(), "Demo", "Demo", 0, 0, RecordFolder);
  // The sheet was opened on the "Demo" folder, but the answer is its parent, in Windows form and
  // ending in a backslash.
  EXPECT_EQ(folderAnswers, std::vector<std::string>{Installer::PathToWindows(temp.Path()) + "\\"});
}

TEST_F(WindowBridgeFolderSheets, TheProgressSheetIsAnsweredOnTheMainThreadWhoeverCalls) {
  Installer::InstallerProductData.Set("DisplayProductName", "Demo");
  bridge.ProgressSheetShow("");
  ProgressSheet& progress = *bridge.GetProgressSheet();
  EXPECT_TRUE(progress.IsUp());
  std::thread worker([&] {
    bridge.ProgressSheetUpdateBar(0.25f, "");
    bridge.ProgressSheetSetMessage("Copying");
    bridge.ProgressSheetDisableStop();
    // Posted after the three updates and without waiting, so the loop has dealt with them by the
    // time it stops.
    window.loop.Post([&] { window.loop.Stop(); }, false);
  });
  window.loop.Run();
  // The worker's lambda holds references to locals of this test, so it must have ended before they
  // go.
  worker.join();
  // The title joins the fraction 0.25 as a percentage with the display name set at the start.
  EXPECT_EQ(progress.Title().Text(), "25% - Demo");
  EXPECT_EQ(progress.Message().Text(), "Copying");
  EXPECT_FALSE(progress.Button().IsEnabled());
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
