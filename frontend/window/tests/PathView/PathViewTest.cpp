// The path view's rows on a temporary tree and on /proc, which is always a volume of its own.
#include "Corvanta/Frontend/Window/PathView.h"

#include <gtest/gtest.h>

#include <vector>

#include "Corvanta/Test/TempDir.h"
#include "FixedTypeface.h"

namespace Corvanta::Frontend::Window {
namespace {

using Row = PathView::Row;
using Icon = PathView::Icon;

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string LastComponentOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

class WindowPathView : public ::testing::Test {
 protected:
  WindowPathView() : view({0, 0, 24, 400}, typeface) {}
  // Returns a copy, so rows kept by a test survive the next SetPath.
  std::vector<Row> RowsOf(const std::string& path, const std::string& newFolder) {
    view.SetPath(path, newFolder);
    return view.Rows();
  }
  // Declared before the view, which is built with it.
  FixedTypeface typeface;
  PathView view;
};

// The walk upwards stops at /proc because that is a volume. The extra height is what goes beyond a
// single row: three rows give two.
TEST_F(WindowPathView, ANewFolderUnderAVolumesFolderGivesThreeRows) {
  EXPECT_EQ(RowsOf("/proc/self", "Game"),
            (std::vector<Row>{{"Game", Icon::kNewFolder}, {"self", Icon::kFolder}, {"proc", Icon::kVolume}}));
  EXPECT_EQ(view.Height(), 3 * PathView::kRowHeight);
  EXPECT_EQ(view.ExtraHeight(), 2 * PathView::kRowHeight);
}

// The rows above the temporary folder depend on the machine, so they are read once and appended to
// each case's own rows. Missing folders count as new when a new folder is named, and are left out
// when the name is empty.
TEST_F(WindowPathView, RowsGoFromTheNewFolderUpToTheVolumesRoot) {
  Corvanta::Test::TempDir tree;
  tree.MakeFolder("Games");
  const std::vector<Row> above = RowsOf(tree.Path(), "");
  ASSERT_FALSE(above.empty());
  EXPECT_EQ(above.front(), (Row{LastComponentOf(tree.Path()), Icon::kFolder}));
  EXPECT_EQ(above.back().icon, Icon::kVolume);

  struct Case {
    const char* name;
    std::string path;
    const char* newFolder;
    std::vector<Row> own;  // the rows below the tree's
  } cases[] = {
      {"a new folder", tree.Join("Games"), "Demo", {{"Demo", Icon::kNewFolder}, {"Games", Icon::kFolder}}},
      {"missing folders with a new one",
       tree.Join("Games/New/Deeper"),
       "Demo",
       {{"Demo", Icon::kNewFolder}, {"Deeper", Icon::kNewFolder}, {"New", Icon::kNewFolder}, {"Games", Icon::kFolder}}},
      {"missing folders without one left out", tree.Join("Games/New/Deeper"), "", {{"Games", Icon::kFolder}}},
      {"separators tidied", tree.Path() + "//Games///", "Demo", {{"Demo", Icon::kNewFolder}, {"Games", Icon::kFolder}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Row> expected = c.own;
    expected.insert(expected.end(), above.begin(), above.end());
    EXPECT_EQ(RowsOf(c.path, c.newFolder), expected);
    EXPECT_EQ(view.Height(), PathView::kRowHeight * int32_t(expected.size()));
  }
}

// The height never falls below one row here, so the extra height is 0 and not negative.
TEST_F(WindowPathView, NoRowsGiveTheHeightOfOne) {
  EXPECT_TRUE(RowsOf("", "").empty());
  EXPECT_EQ(view.Height(), PathView::kRowHeight);
  EXPECT_EQ(view.ExtraHeight(), 0);
}

// Drawing turns the order of Rows() round: the volume comes first and the new folder last. Each
// row lies 24 pixels lower and 20 further in, which puts the icons at (12, 2), (32, 26) and (52,
// 50).
TEST_F(WindowPathView, TheRootIsDrawnOnTopAndEachRowAStepFurtherIn) {
  view.SetPath("/proc/self", "Game");
  Platform::Draw::Frame frame(200, 100);
  view.Draw(frame, {0, 0});
  EXPECT_EQ(frame.At(50, 10), Platform::Draw::kOpaqueBlack);  // hidden: nothing drawn
  view.SetVisible(true);
  view.Draw(frame, {0, 0});
  // The icons' insides: the volume's grey, then a folder's yellow, then the new folder's leaf.
  EXPECT_EQ(frame.At(12 + 4, 2 + 8), 0xFFB9BEC6u);
  EXPECT_EQ(frame.At(32 + 5, 26 + 8), 0xFFF2C14Eu);
  EXPECT_EQ(frame.At(52 + 10, 50 + 14), 0xFFF2C14Eu);
  // Names beside their icons (the fixed typeface draws boxes): "proc" on the first row.
  EXPECT_EQ(frame.At(12 + 28 + 1, 12), 0xFF202020u);
  // The third row's name starts 28 pixels right of its icon's left edge, so x = 52 + 28 + 1 = 81
  // is just inside it.
  EXPECT_EQ(frame.At(52 + 28 + 1, 48 + 12), 0xFF202020u);
}

}  // namespace
}  // namespace Corvanta::Frontend::Window
