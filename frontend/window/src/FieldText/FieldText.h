// What a one-line text field takes, for the page's edit fields and the sheets' fields alike.
#pragma once
#include <cstdint>
#include <string>

namespace Corvanta::Frontend::Window::FieldText {

// A character a field takes: neither a control character (C0, DEL, C1) nor a surrogate.
bool Printable(uint32_t c);
// The character as UTF-8.
std::string Utf8Of(uint32_t c);
// Pasted text as one line: line breaks and tabs become spaces (none at the end), other control
// characters and bytes that are no UTF-8 go.
std::string OneLine(const std::string& pasted);

}  // namespace Corvanta::Frontend::Window::FieldText
