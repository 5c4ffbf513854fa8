/*
 * Turns a path into an indented list of rows, from the volume at the top down to the innermost
 * folder, and draws it. SetPath calls Build, which walks upward from the deepest part found on
 * disk, so rows_ runs from the inside out and Draw reads it backwards. Parts not on disk yet
 * become new-folder rows if a new folder's name was given. The disk is read in SetPath and not in
 * Draw, so a later change there shows after the next SetPath.
 */
#include "Corvanta/Frontend/Window/PathView.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Corvanta/Platform/Volumes.h"

namespace Corvanta::Frontend::Window {
namespace {

constexpr uint32_t kNameColour = 0xFF202020u;

// The path with its separators made single and no trailing one ("/" stays).
std::string Tidy(const std::string& path) {
  // "//a///b/" becomes "/a/b": a slash after a slash is skipped, then the trailing one is popped.
  std::string out;
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string LastComponent(const std::string& path) {
  if (path == "/") return "/";
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Parent(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// lstat does not follow links, so a link counts as present even when its target is gone, and
// st_dev is that of the link itself.
bool Exists(const std::string& path, struct stat* info) { return !path.empty() && lstat(path.c_str(), info) == 0; }

std::string VolumeName(const std::string& root) {
  Platform::Volume volume;
  // The provider's name is taken just when root is the mount point itself; otherwise the row gets
  // the last part of the path.
  if (Platform::GetVolumeProvider().VolumeOfPath(root, &volume) && volume.mountPath == root && !volume.name.empty()) {
    return volume.name;
  }
  return LastComponent(root);
}

// Our own pictures of a folder, an open (new) folder and a volume, 20 pixels square.
void DrawIcon(Platform::Draw::Frame& frame, PathView::Icon icon, Vector2I at) {
  auto box = [&](int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    // The pictures are written as left, top, right, bottom, while RectI takes top, left, bottom,
    // right.
    frame.Fill({at.y + top, at.x + left, at.y + bottom, at.x + right}, colour);
  };
  switch (icon) {
    case PathView::Icon::kVolume:
      box(1, 5, 19, 16, 0xFF5A5F66u);
      box(2, 6, 18, 15, 0xFFB9BEC6u);
      box(14, 12, 17, 14, 0xFF3FBF4Fu);  // the drive's light
      break;
    case PathView::Icon::kFolder:
      box(2, 3, 9, 6, 0xFFC9922Eu);  // the tab
      box(2, 5, 18, 17, 0xFFC9922Eu);
      box(3, 7, 17, 16, 0xFFF2C14Eu);
      break;
    case PathView::Icon::kNewFolder:
      box(2, 3, 9, 6, 0xFFC9922Eu);
      box(2, 5, 18, 17, 0xFFC9922Eu);
      box(3, 6, 17, 16, 0xFFFFF3D6u);  // open: its inside shows
      box(4, 10, 19, 17, 0xFFF2C14Eu);  // the front leaf
      break;
  }
}

}  // namespace

PathView::PathView(const RectI& frame, SheetTypeface& typeface) : SheetControl(frame), typeface_(typeface) {
  SetHidden(true);
}

void PathView::SetPath(const std::string& path, const std::string& newFolder) {
  path_ = path;
  rows_.clear();
  Build(path, newFolder);
  const RectI& frame = Frame();
  // Height() is asked after Build has refilled rows_; top, left and right stay as they were.
  SetFrame({frame.top, frame.left, frame.top + Height(), frame.right});
}

void PathView::Build(const std::string& path, const std::string& newFolder) {
  std::string working = path;
  if (!working.empty() && working[0] != '/') {
    char folder[4096];
    if (getcwd(folder, sizeof folder)) working = std::string(folder) + "/" + working;
  }
  if (!newFolder.empty()) working += "/" + newFolder;
  working = Tidy(working);

  struct stat info {};
  // With only /opt on disk, "/opt/a" and new folder "b" give the rows b, then a, and the walk
  // stops at /opt. Without a new folder's name the missing parts are dropped without a row.
  while (!Exists(working, &info)) {
    const size_t slash = working.rfind('/');
    if (slash == std::string::npos) return;
    if (!newFolder.empty()) rows_.push_back({working.substr(slash + 1), Icon::kNewFolder});
    working = slash == 0 ? "/" : working.substr(0, slash);
    if (working == "/" && !Exists(working, &info)) return;
  }

  for (;;) {
    const std::string parent = working == "/" ? "" : Parent(working);
    struct stat parentInfo {};
    // A parent on another device means that working is a mount point, so the walk ends here with
    // the volume's row.
    const bool root = parent.empty() || !Exists(parent, &parentInfo) || parentInfo.st_dev != info.st_dev;
    if (root) {
      rows_.push_back({VolumeName(working), Icon::kVolume});
      return;
    }
    rows_.push_back({LastComponent(working), Icon::kFolder});
    working = parent;
    info = parentInfo;
  }
}

void PathView::Draw(Platform::Draw::Frame& frame, Vector2I origin) {
  if (IsHidden()) return;
  const Vector2I topLeft{origin.x + Frame().left, origin.y + Frame().top};
  const TextStyle style{false, false, kTextSize};
  const int32_t textTop = (kRowHeight - typeface_.LineHeight(style)) / 2;
  int32_t row = 0;
  for (auto item = rows_.rbegin(); item != rows_.rend(); ++item, ++row) {
    const Vector2I at{topLeft.x + 12 + kStep * row, topLeft.y + kRowHeight * row + 2};
    DrawIcon(frame, item->icon, at);
    typeface_.Draw(frame, item->name, style, {at.x + 28, topLeft.y + kRowHeight * row + textTop}, kNameColour);
  }
}

}  // namespace Corvanta::Frontend::Window
