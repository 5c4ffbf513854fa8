// The folder sheet's path view: the folder the product goes into as a staircase of rows, the
// volume's root on top and the deepest folder (or the folder still to be made) at the bottom,
// each with its icon and name.
//
// Rows come from the path as written, tested with lstat; nothing is resolved or followed. Folders
// that do not exist yet are rows of the new-folder icon when a new folder is appended (without
// one they are left out). The existing part goes up to the volume's root, the first folder whose
// parent lies on another device (or "/"); the root is named by the volume provider's label for it,
// else by its own last component. The view is as high as its rows, one row at least.
//
// A control of a sheet, hidden until shown (setVisible:); the sheet grows by ExtraHeight. The
// typeface is borrowed. Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Corvanta/Frontend/Window/Sheet.h"
#include "Corvanta/Frontend/Window/SheetTypeface.h"
#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Frontend::Window {

class PathView final : public SheetControl {
 public:
  static constexpr int32_t kRowHeight = 24;
  static constexpr int32_t kStep = 20;  // each row's indent beyond the one above
  static constexpr float kTextSize = 11;

  enum class Icon { kNewFolder, kFolder, kVolume };
  struct Row {
    std::string name;
    Icon icon = Icon::kFolder;
    friend bool operator==(const Row&, const Row&) = default;
  };

  // The frame's top-left corner places the rows; its height follows them.
  explicit PathView(const RectI& frame, SheetTypeface& typeface = GetSheetTypeface());

  // The folder (a relative one is taken from the working folder) and the name of a folder to be
  // made in it, or "" for none.
  void SetPath(const std::string& path, const std::string& newFolder);
  const std::string& Path() const { return path_; }
  // From the deepest (or new) folder up to the volume's root; none when no part of the path exists.
  const std::vector<Row>& Rows() const { return rows_; }
  // The rows' height: one row's when there are none.
  int32_t Height() const { return kRowHeight * int32_t(rows_.empty() ? 1 : rows_.size()); }
  // How much higher than a one-row view this one is: what the sheet grows by.
  int32_t ExtraHeight() const { return Height() - kRowHeight; }

  bool IsVisible() const { return !IsHidden(); }
  void SetVisible(bool visible) { SetHidden(!visible); }

  // The rows with the root's at the frame's top left, each next one a step to the right and a
  // row lower; nothing while hidden.
  void Draw(Platform::Draw::Frame& frame, Vector2I origin) override;
  // The rows' names run on past the frame.
  RectI DrawnBounds() const override { return kAnywhere; }

 private:
  void Build(const std::string& path, const std::string& newFolder);

  SheetTypeface& typeface_;
  std::string path_;
  std::vector<Row> rows_;
};

}  // namespace Corvanta::Frontend::Window
