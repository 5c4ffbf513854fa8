// SheetImage: a picture in a sheet (an icon, a logo), drawn at its frame's top-left corner and
// clipped to the frame; without a picture it draws nothing. Main thread only.
#pragma once
#include "Corvanta/Frontend/Window/Sheet.h"

namespace Corvanta::Frontend::Window {

class SheetImage final : public SheetControl {
 public:
  SheetImage(const RectI& frame, SkinImagePtr image) : SheetControl(frame), image_(std::move(image)) {}

  void SetImage(SkinImagePtr image);
  const SkinImagePtr& GetImage() const { return image_; }
  void Draw(Platform::Draw::Frame& frame, Vector2I origin) override;

 private:
  SkinImagePtr image_;
};

}  // namespace Corvanta::Frontend::Window
