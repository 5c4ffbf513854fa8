// Reading an exact number of bytes.
#include "Corvanta/File.h"

namespace Corvanta::File {

bool ReadExact(Handle* handle, void* buffer, uint32_t count) {
  uint32_t transferred = count;
  return Read(handle, buffer, &transferred) && transferred == count;
}

}  // namespace Corvanta::File
