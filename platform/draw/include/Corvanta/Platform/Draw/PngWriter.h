// Writing a frame as a PNG file, so that tests and developers can see what a page shows without a
// display. Any thread, one frame at a time.
#pragma once
#include <string>

#include "Corvanta/Platform/Draw/Frame.h"

namespace Corvanta::Platform::Draw {

// The frame as an 8-bit RGB PNG at path, written under a temporary name in the same folder and
// renamed over path once complete. False, with *error (when given) naming the path and the cause,
// when it cannot be written; nothing is left at path or under the temporary name then. An empty
// frame cannot be written.
[[nodiscard]] bool WritePng(const Frame& frame, const std::string& path, std::string* error = nullptr);

}  // namespace Corvanta::Platform::Draw
