/*
 * Loads a button's pictures by adding a state suffix and an extension to a base name, then hands
 * them to the button as one group.
 */
#include "Corvanta/Frontend/Window/ButtonSkins.h"

#include "Corvanta/Frontend/Window/SkinResMng.h"

namespace Corvanta::Frontend::Window {
namespace {
SkinImagePtr Load(const std::string& base, const char* suffix, const std::string& extension) {
  return LoadSkinImage((base + suffix + "." + extension).c_str());
}
}  // namespace

ButtonImageGroup LoadButtonImages(const std::string& base) { return LoadButtonImages(base, "png"); }

ButtonImageGroup LoadButtonImages(const std::string& base, const std::string& extension) {
  ButtonImageGroup images;
  images.normal = Load(base, "_off", extension);
  // "_normal" is tried only when "_off" gives no picture; for base "ok" that is "ok_off.png", then
  // "ok_normal.png". The other states have no second name.
  if (!images.normal) images.normal = Load(base, "_normal", extension);
  images.rollover = Load(base, "_over", extension);
  images.clicked = Load(base, "_down", extension);
  images.disabled = Load(base, "_disabled", extension);
  return images;
}

void SetImagesWithFilename(RolloverImageButton& button, const std::string& base) {
  button.SetImages(LoadButtonImages(base));
}

}  // namespace Corvanta::Frontend::Window
