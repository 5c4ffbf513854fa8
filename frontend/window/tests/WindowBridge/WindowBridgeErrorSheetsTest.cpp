/*
 * Checks who answers an error sheet asked for on the main thread. With a sheet layer in the
 * options the call opens the window's own sheet and returns once that closes; without one the
 * presenter's scripted answer comes back. Both tests supply a presenter, so the sheets it recorded
 * show which way a request went.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Corvanta/Frontend/Window/WindowBridge.h"
#include "Corvanta/Installer/Foundation/Services.h"
#include "Corvanta/Installer/Foundation/SheetPresenters.h"
#include "../Sheets/SheetFixtures.h"

namespace Corvanta::Frontend::Window {
namespace {

using namespace Test;
using Installer::InstallerStatus;

TEST(WindowBridgeErrorSheets, TheMainThreadsMessagesAreTheWindowsSheet) {
  SheetWindow window;
  Installer::ScriptedSheetPresenter presenter({2});
  WindowBridge::Options options;
  options.messages = &presenter;
  options.sheets = &window.layer;
  WindowBridge bridge(window.loop, options);
  const std::vector<InstallerStatus> results = {InstallerStatus::MakeError("Cannot write Data/a.dat")};

  std::string shown;
  (void)window.loop.AddTimer(100000, RunLoop::Mode::kModal, [&] {
    // The timer keeps firing inside the blocking call below: it does nothing until a sheet is up,
    // and nothing more once the trace is taken, so the cancel is sent once.
    if (!window.layer.HasSheets() || !shown.empty()) return;
    shown = FormatSheetTrace(window.layer.Trace()[0]);
    bridge.CancelErrorDialog();  // on the main thread: the sheet that is up closes, no button clicked
  });
  EXPECT_EQ(bridge.ShowErrorSheet(results, "Problems.", "OK", "Retry"), Installer::SheetPresenter::kCancelled);
  EXPECT_EQ(shown.find("sheet\terror\tmodal"), 0u);
  EXPECT_NE(shown.find(" enabled Retry"), std::string::npos);
  // The presenter had an answer of 2 ready; that it saw neither a sheet nor a cancel shows the
  // window handled both.
  EXPECT_TRUE(presenter.Sheets().empty());
  EXPECT_EQ(presenter.Cancels(), 0);
}

TEST(WindowBridgeErrorSheets, WithoutASheetLayerTheMainThreadsMessagesGoToThePresenter) {
  SheetWindow window;
  Installer::ScriptedSheetPresenter presenter({1});
  WindowBridge::Options options;
  options.messages = &presenter;
  WindowBridge bridge(window.loop, options);
  EXPECT_EQ(bridge.ShowErrorSheet({}, "Problems.", "OK", nullptr), 1);
  EXPECT_EQ(presenter.Sheets().size(), 1u);
  EXPECT_EQ(bridge.RequestCD("No Such Disc", "", "No Such Disc"), "");  // one look, no dialog
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
