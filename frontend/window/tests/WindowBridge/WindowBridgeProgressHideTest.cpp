#include <gtest/gtest.h>

#include "FixedTypeface.h"
#include "../Sheets/SheetFixtures.h"
#include "Corvanta/Frontend/Window/ProgressSheet.h"
#include "Corvanta/Frontend/Window/WindowBridge.h"

namespace Corvanta::Frontend::Window {
namespace {

TEST(WindowBridgeProgressHide, TheRunsEndTakesTheProgressSheetDown) {
  Window::Test::SheetWindow window;
  FixedTypeface typeface;
  ProgressSheet progress(window.layer, typeface);
  WindowBridge::Options options;
  options.progress = &progress;
  WindowBridge bridge(window.loop, options);
  bridge.ProgressSheetHide();  // none up: nothing
  progress.Show("");
  ASSERT_TRUE(progress.IsUp());
  bridge.ProgressSheetHide();
  EXPECT_FALSE(progress.IsUp());
  EXPECT_FALSE(window.layer.HasSheets());  // the completion page beneath takes the clicks again
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
