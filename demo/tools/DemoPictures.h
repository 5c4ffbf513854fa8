// The pictures of the demo's pages, drawn at build time: JPEG backdrops of 800 by 600 and slides,
// PNG buttons in their states, check boxes, radio buttons, the progress bar, a panel, a moving
// comet, the window's hit mask and an MNG animation. The same bytes on every build: the pages'
// reference images depend on them. Single-threaded.
#pragma once
#include <string>
#include <vector>

#include "DemoProduct.h"

namespace DemoTools::Pictures {

// The folder of the tome's data files that holds them, "InstallCD\ALL\" followed by this.
constexpr const char* kFolder = "Images\\";

// Every picture, appended to the tome's entries; false with a reason when one cannot be encoded.
[[nodiscard]] bool Add(std::vector<Product::Entry>* tome, std::string* error);

}  // namespace DemoTools::Pictures
