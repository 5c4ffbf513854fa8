/*
 * Drives the bridge's progress calls against a sheet the test built itself and passed in the
 * options, so each effect can be read straight off that sheet. The calls are made on the main
 * thread and no loop is run, so each has taken effect when it returns.
 */
#include <gtest/gtest.h>

#include "FixedTypeface.h"
#include "../Sheets/SheetFixtures.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"

namespace Corvanta::Frontend::Window {
namespace {

TEST(WindowBridgeSheets, TheProgressCallsReachTheWindowsSheetAndTheRunsEndTakesItDown) {
  Window::Test::SheetWindow window;
  FixedTypeface typeface;
  ProgressSheet progress(window.layer, typeface);
  WindowBridge::Options options;
  options.progress = &progress;
  WindowBridge bridge(window.loop, options);
  bridge.ProgressSheetHide();  // none up: nothing
  bridge.ProgressSheetShow("");
  ASSERT_TRUE(progress.IsUp());
  bridge.ProgressSheetUpdateBar(0.25f, "");
  bridge.ProgressSheetSetMessage("Installing ReadMe.txt");
  EXPECT_EQ(progress.Message().Text(), "Installing ReadMe.txt");
  EXPECT_NE(progress.Title().Text().find("25%"), std::string::npos) << progress.Title().Text();
  // Just above zero is asked for: the bar has moved, whatever scale it counts in.
  EXPECT_GT(progress.Bar().DoubleValue(), 0.0);
  bridge.ProgressSheetDisableStop();
  EXPECT_FALSE(progress.Button().IsEnabled());
  bridge.ProgressSheetHide();
  EXPECT_FALSE(progress.IsUp());
  EXPECT_FALSE(window.layer.HasSheets());  // the completion page beneath takes the clicks again
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
