// The font of the demo's pages, DejaVu Sans (fonts-dejavu-core) in its book and bold faces, packed
// into the tome so that the pages look the same wherever the installer runs. Single-threaded.
#pragma once
#include <string>
#include <vector>

#include "DemoProduct.h"

namespace DemoTools::Fonts {

// The folder of the tome's data files that holds them, "InstallCD\ALL\" followed by this.
constexpr const char* kFolder = "Fonts\\";

// The faces read from folder (the system's DejaVu folder) and appended to the tome's entries;
// false with a reason when one cannot be read.
[[nodiscard]] bool Add(const std::string& folder, std::vector<Product::Entry>* tome, std::string* error);

}  // namespace DemoTools::Fonts
