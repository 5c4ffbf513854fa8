/*
 * Turns the bytes of a skin picture into a decoded image that can be blitted whole or in part. A
 * skin leaves Decode only once its pixels are present, so both Draw overloads work on a complete
 * image.
 */
#include "Corvanta/Frontend/Window/SkinImage.h"

#include <strings.h>

#include <cstring>

#include "Corvanta/Frontend/Resources/Decoders.h"

namespace Corvanta::Frontend::Window {

std::shared_ptr<SkinImage> SkinImage::Decode(std::vector<uint8_t> bytes, const char* name) {
  std::shared_ptr<SkinImage> skin(new SkinImage());
  // Moved in first: the decoder is given a pointer into the skin's own buffer, not into the
  // parameter.
  skin->bytes_ = std::move(bytes);
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  // Only the extension decides, in either case; a null name or one without a dot goes to MNGImage.
  const bool jpeg = dot && (strcasecmp(dot, ".jpg") == 0 || strcasecmp(dot, ".jpeg") == 0);
  if (jpeg)
    skin->image_ = JPEGImage::CreateFromBytes(skin->bytes_.data(), skin->bytes_.size(), name ? name : "");
  else
    skin->image_ = MNGImage::CreateFromBytes(skin->bytes_.data(), skin->bytes_.size(), name ? name : "");
  if (!skin->image_ || !skin->image_->GetPixels()) return nullptr;
  skin->size_ = skin->image_->GetSize();
  return skin;
}

void SkinImage::Draw(Platform::Draw::Frame& frame, Vector2I origin, const RectI& source) const {
  if (source.IsEmpty()) return;
  BlitImage(frame, image_.get(), origin, source, 255);
}

void SkinImage::Draw(Platform::Draw::Frame& frame, Vector2I origin) const {
  Draw(frame, origin, {0, 0, size_.y, size_.x});
}

}  // namespace Corvanta::Frontend::Window
