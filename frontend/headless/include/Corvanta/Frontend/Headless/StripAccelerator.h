// Button labels as the sheets show them: the data's labels carry the keyboard-accelerator mark of
// another platform ("&Retry", "Retry(&R)"), which no sheet here shows. Any thread.
#pragma once
#include <string>

namespace Corvanta::Frontend {

// The button label without its keyboard-accelerator mark: "(&x)" goes whole, a lone "&" alone.
// Null gives "".
std::string StripAccelerator(const char* label);

}  // namespace Corvanta::Frontend
