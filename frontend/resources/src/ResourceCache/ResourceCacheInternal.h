// Shared by the caches, the decoders and the fonts.
#pragma once
#include <cstdint>

#include "Corvanta/ByteBuffer.h"

namespace Corvanta::Frontend::Internal {

// Debug builds stop when a main-thread-only cache is used from another thread.
void AssertMainThread();

// kUIFileLimitBytes, unless a test lowered it.
uint64_t UIFileLimit();

// The whole file within the UI limit. False after any failure, with one log line that names the
// operation, the path and the cause (the limit and the file's size for a file above it); the
// buffer is then empty.
[[nodiscard]] bool ReadUIFile(const char* path, Util::ByteBuffer& buffer, const char* operation);

}  // namespace Corvanta::Frontend::Internal
