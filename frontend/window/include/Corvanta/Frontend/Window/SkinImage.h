// A picture of the product's skin (a sheet's background, a button state, a progress bar's half):
// the file's bytes and the picture decoded from them, kept together because a PNG decoder reads
// its bytes for the picture's whole life. Shared by the controls that show it. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Corvanta/Frontend/Resources/Image.h"

namespace Corvanta::Platform::Draw {
class Frame;
}

namespace Corvanta::Frontend::Window {

class SkinImage {
 public:
  // Decodes the bytes as the name's extension says ("png", "jpg"; any other is taken as PNG);
  // null, with the decoder's log line, when they do not decode. name labels the log line.
  [[nodiscard]] static std::shared_ptr<SkinImage> Decode(std::vector<uint8_t> bytes, const char* name);

  Vector2I Size() const { return size_; }
  Image& GetImage() const { return *image_; }
  // The source rectangle of the picture (its own coordinates), the picture's top-left corner at
  // origin: only that part of it is drawn, where it lies.
  void Draw(Platform::Draw::Frame& frame, Vector2I origin, const RectI& source) const;
  // The whole picture with its top-left corner at origin.
  void Draw(Platform::Draw::Frame& frame, Vector2I origin) const;

 private:
  SkinImage() = default;
  std::vector<uint8_t> bytes_;  // before image_: the picture reads them until it goes
  std::unique_ptr<Image> image_;
  Vector2I size_;
};

using SkinImagePtr = std::shared_ptr<const SkinImage>;

}  // namespace Corvanta::Frontend::Window
