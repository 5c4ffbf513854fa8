// Whole-file reads and writes through the file-system request stack, for the demo's jobs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Corvanta/ByteBuffer.h"

namespace Demo {

bool ReadWhole(const std::string& path, Corvanta::Util::ByteBuffer* out);
// Creates a new file (never replaces one), writes the bytes and flushes them.
bool WriteWhole(const std::string& path, const uint8_t* data, size_t size);
// "error <code>: <newest record's text>" of the calling thread.
std::string LastErrorText();
// Deletes a file staged by a step that failed: "" when it is gone, else the words to add to that
// failure's message, saying that the partial file stays and why.
std::string DiscardStaged(const std::string& path);

}  // namespace Demo
