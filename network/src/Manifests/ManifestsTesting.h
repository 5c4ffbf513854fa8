// Test hooks of the streaming manifests.
#pragma once
#include <cstdint>

namespace Corvanta::Streaming::Testing {

// Hashes the path keys of the registry with the function in place of FNV-1a (null: FNV-1a again),
// so that a test can give two paths one hash.
void SetPathHash(uint64_t (*hash)(const char* path));

}  // namespace Corvanta::Streaming::Testing
