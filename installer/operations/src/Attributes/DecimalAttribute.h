// The reading of numeric attributes of the file list: a decimal integer from the start of the
// text, leading blanks and a sign allowed, stopping at the first other character.
#pragma once
#include <cstdint>

namespace Corvanta::Installer {

// 0 when no digit comes first (null, "", "abc", "yes"); "12MB" gives 12. A number beyond the
// 32-bit range gives the nearest limit, so a huge value never wraps into a small one.
int32_t ReadDecimalAttribute(const char* text);

}  // namespace Corvanta::Installer
