// The library's last error and its small utilities.
#include "Archive/Errors.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/Memory.h"
#include "Corvanta/String.h"

// Thin entry points that forward to the core and keep no state of their own.
uint32_t SFileGetLastError() { return Corvanta::Varko::GetLastError(); }

// The answer is true for any buffer, as the free yields no result here.
bool SFileFreeBuffer(void* buffer) {
  Corvanta::Memory::Free(buffer, 0, __FILE__, __LINE__, "SFileFreeBuffer");
  return true;
}

char* SFileToUnixPath(const char* source, char* destination, size_t size) {
  return Corvanta::String::CopyPathUnixSeparators(source, destination, size);
}
