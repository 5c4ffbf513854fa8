// The base path of relative archive paths and the path joins around it.
#pragma once
#include <cstddef>

namespace Corvanta::Varko {

// Gives the path a trailing separator: its first '\' or '/' ('/' when it has none). A path ending
// with the other separator has that one replaced. False, leaving the path, when there is no room.
[[nodiscard]] bool AppendPathSeparator(char* path, size_t size);

// The base path joined with the path (SFileMakeFullPath) and made absolute, into `out` of `size`
// bytes (1024 in the library). False, with an empty `out`, when the result does not fit or
// cannot be made absolute.
[[nodiscard]] bool JoinBasePath(const char* path, char* out, size_t size);

namespace Internal {
// The folder that holds the application bundle, separator kept; "" when it cannot be had or does
// not fit.
void ApplicationBasePath(char* out, size_t size);
}  // namespace Internal

}  // namespace Corvanta::Varko
