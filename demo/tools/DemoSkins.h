// The skin of the demo's sheets, drawn at build time: the sheets' backgrounds, the progress bar's
// filled and empty halves and the buttons "btn_ok", "btn_cancel" and "btn_repair" in their states
// (off, over, down, disabled), put into the tome under the language folder "enUS\", where the
// sheets look for them first. The same bytes on every build. Single-threaded.
#pragma once
#include <string>
#include <vector>

#include "DemoProduct.h"

namespace DemoTools::Skins {

// The language folder of the tome that holds them.
constexpr const char* kFolder = "enUS\\";

// Every skin picture, appended to the tome's entries; false with a reason when one cannot be
// encoded.
[[nodiscard]] bool Add(std::vector<Product::Entry>* tome, std::string* error);

}  // namespace DemoTools::Skins
