// <pad_install_size> and <progress>: the padding's limits and bytes, and the text the progress
// display receives on the main thread.
#include <gtest/gtest.h>

#include "Corvanta/Installer/Foundation/Test/RecordingBridge.h"
#include "Corvanta/Installer/Operations/InstallSize.h"
#include "OperationTestSupport.h"

namespace Corvanta::Installer::OperationTests {
namespace {

using Strings = std::vector<std::string>;
using InstallSize = OperationTest;

TEST_F(InstallSize, PaddingUpTo4000MegabytesIsValidAndBecomesDiskSpace) {
  // The text is read as a leading number: "12MB" gives 12, thus 12582912 bytes, while "abc" and
  // the empty string give a valid 0. A missing attribute is different from an empty one and is
  // refused.
  struct Case {
    const char* megabytes;  // null: the attribute is missing
    bool valid;
    // Needs 64 bits: 4000 megabytes are 4000 * 1048576 = 4194304000 bytes, beyond the 2147483647
    // that a signed 32-bit value holds.
    int64_t bytes;
  } cases[] = {
      {"4000", true, 4194304000},
      {"4001", false, 0},
      {"-1", false, 0},  // compared as unsigned
      {nullptr, false, 0},
      {"abc", true, 0},
      {"", true, 0},
      {"12MB", true, 12 * 1048576},
      {"99999999999", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.megabytes ? c.megabytes : "(missing)");
    // Creation succeeds for the missing attribute and for values over the limit alike; they are
    // reported by Validate, with one message for both.
    auto padding = c.megabytes ? MakeOk<PadInstallSize>({"megabytes", c.megabytes}) : MakeOk<PadInstallSize>({});
    InstallerStatus result = padding->Validate();
    EXPECT_EQ(result.level, c.valid ? InstallerStatus::kSuccess : InstallerStatus::kError);
    if (!c.valid) {
      EXPECT_EQ(result.message,
                "Amount of padding is unspecified or too large. Call support. (PadInstallSize::Validate)");
      continue;
    }
    EXPECT_EQ(padding->CalculateDiskSpaceAndInstallDuration().level, InstallerStatus::kSuccess);
    EXPECT_EQ(padding->GetDiskSpace(), c.bytes);
    // The padding raises the space that is asked for but has no weight, unlike a deletion, which
    // weighs something and takes no space.
    EXPECT_EQ(padding->GetWeight(), 0.0f);
  }
}

TEST_F(InstallSize, AProgressTextIsPostedAsParsedAndShownOnlyWhereTheProductShowsProgress) {
  Corvanta::Test::RecordingBridge bridge;
  SetBridge(&bridge);
  // One symbol is known and one is not: "{Part}" becomes "maps", while "{Unknown}" stays in the
  // text with its braces.
  Symbols.Set("Part", "maps");
  // The product data chooses between two displays, the progress sheet or a widget in the main
  // window. In the last case the main window is chosen but its page has no widget, and the text is
  // dropped rather than sent to the sheet.
  struct Case {
    const char* name;
    std::vector<const char*> attributes;
    bool mainWindow;       // the product data defines "ProgressBarInMainWindow"
    bool progressWidget;   // the page has a "progress_text" widget
    const char* call;      // the call that shows it ("" for none)
    Strings texts;
  } cases[] = {
      {"Sheet", {"message", "Copying {Part} {Unknown}"}, false, false, "ProgressSheetSetMessage",
       {"Copying maps {Unknown}"}},
      {"EmptySheet", {}, false, false, "ProgressSheetSetMessage", {""}},
      {"Page", {"message", "Copying {Part}"}, true, true, "SetWidgetText", {"progress_text", "Copying maps", ""}},
      {"PageWithoutWidget", {"message", "Copying {Part}"}, true, false, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counts below are per case, so calls recorded for the case before must go first.
    bridge.ClearCalls();
    if (c.mainWindow) InstallerProductData.Set("ProgressBarInMainWindow", "1");
    bridge.SetPageHas(Corvanta::Test::RecordingBridge::Role::kProgressText, c.progressWidget);
    auto progress = MakeOk<ProgressMessage>(c.attributes);
    // Nothing outside "executing".
    EXPECT_EQ(progress->Validate().level, InstallerStatus::kSuccess);
    EXPECT_EQ(progress->Postflight().level, InstallerStatus::kSuccess);
    // RunPosted runs what is queued for the main thread and returns how many there were. Zero
    // proves that the two phases before it posted nothing.
    EXPECT_EQ(bridge.RunPosted(), 0u);

    // Execute queues the work and returns. The display call is recorded when RunPosted below runs
    // that work, so the checks on the shown text have to come after it.
    EXPECT_EQ(progress->Execute().level, InstallerStatus::kSuccess);
    auto posts = bridge.Calls("RunOnMainThread");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].number, 0);  // the install thread does not wait for the display
    EXPECT_EQ(bridge.RunPosted(), 1u);
    if (*c.call) {
      auto shown = bridge.Calls(c.call);
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].texts, c.texts);
      if (std::string(c.call) == "SetWidgetText") {
        EXPECT_TRUE(shown[0].flag);  // at once, not throttled
      }
    } else {
      EXPECT_TRUE(bridge.Calls("SetWidgetText").empty());
      EXPECT_TRUE(bridge.Calls("ProgressSheetSetMessage").empty());
    }
    // The product data outlives the case, and a main window setting left in it would also steer a
    // later case that expects the sheet.
    InstallerProductData.ResetToDefaults();
  }
  // The bridge is a local object, so the global pointer is cleared before it goes out of scope.
  SetBridge(nullptr);
}

}  // namespace
}  // namespace Corvanta::Installer::OperationTests
