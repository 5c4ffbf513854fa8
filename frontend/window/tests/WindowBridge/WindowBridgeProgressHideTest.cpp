/*
 * Hides the progress sheet through the bridge, first with none up and then after a show; only a
 * layer is supplied, so the sheet is fetched from the bridge.
 */
#include <gtest/gtest.h>

#include "../Sheets/SheetFixtures.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"

namespace Corvanta::Frontend::Window {
namespace {

TEST(WindowBridgeProgressHide, TheRunsEndTakesTheProgressSheetDown) {
  Window::Test::SheetWindow window;
  WindowBridge::Options options;
  options.sheets = &window.layer;
  WindowBridge bridge(window.loop, options);
  bridge.ProgressSheetHide();  // none up: nothing
  bridge.ProgressSheetShow("");
  ASSERT_TRUE(bridge.GetProgressSheet()->IsUp());
  bridge.ProgressSheetHide();
  EXPECT_FALSE(bridge.GetProgressSheet()->IsUp());
  EXPECT_FALSE(window.layer.HasSheets());  // the completion page beneath takes the clicks again
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
