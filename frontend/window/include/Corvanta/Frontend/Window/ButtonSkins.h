// The skin pictures of a sheet's button, by a base name and the states' suffixes: "_off" (or
// "_normal" when there is no "_off"), "_over", "_down" and "_disabled". A missing picture leaves
// its state without one. Main thread only.
#pragma once
#include <string>

#include "Corvanta/Frontend/Window/RolloverImageButton.h"

namespace Corvanta::Frontend::Window {

// "<base>_off.png" and so on (setImageswithFilename:).
ButtonImageGroup LoadButtonImages(const std::string& base);
// The same with the extension in place of "png" (setImageswithFilenameAndExt:ext:).
ButtonImageGroup LoadButtonImages(const std::string& base, const std::string& extension);
// The button takes the pictures of the base name, and the size of its normal one.
void SetImagesWithFilename(RolloverImageButton& button, const std::string& base);

}  // namespace Corvanta::Frontend::Window
