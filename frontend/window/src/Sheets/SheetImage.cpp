/*
 * Shows an image at its own size from the frame's top left corner, cut to the frame, and draws
 * nothing while no image is set.
 */
#include "Corvanta/Frontend/Window/SheetImage.h"

#include "SheetsInternal.h"

namespace Corvanta::Frontend::Window {

void SheetImage::SetImage(SkinImagePtr image) {
  image_ = std::move(image);
  Changed();
}

void SheetImage::Draw(Platform::Draw::Frame& frame, Vector2I origin) {
  if (!image_) return;
  const RectI rect = Internal::Offset(Frame(), origin);
  const RectI saved = frame.Clip();
  frame.SetClip(Intersect(rect, saved));
  image_->Draw(frame, {rect.left, rect.top});
  frame.SetClip(saved);
}

}  // namespace Corvanta::Frontend::Window
