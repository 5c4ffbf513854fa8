// Shared by the HTML reader's files.
#pragma once
#include <cstdint>
#include <string>

namespace Corvanta::Frontend::Window {

// The code point's UTF-8 bytes appended (the caller passes only valid code points).
void AppendUtf8(std::string& out, uint32_t codePoint);

}  // namespace Corvanta::Frontend::Window
