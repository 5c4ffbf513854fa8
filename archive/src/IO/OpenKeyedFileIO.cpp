// Opening a disk file enciphered as a whole: disk, offset, Salsa20 and lock layers.
#include "Corvanta/Archive/VarkoIO.h"
#include "Corvanta/File.h"
#include "IO/IOStack.h"

namespace System_Varko {

bool OpenKeyedFileIO(const char* path, uint32_t openMode, const uint8_t* key, int32_t keyLength,
                     ArchiveFileHandle** out) {
  uint32_t layers = kLayerDisk | kLayerSalsa20 | kLayerLock;
  if (openMode & Corvanta::File::kModeNoCache) layers |= kLayerEmpty;
  IORequest request = MakeIORequest(kIOOpen, nullptr);
  request.name = path;
  request.flags = openMode;
  request.key = key;
  request.keyLength = keyLength;
  return OpenIOHandle(NewIOHandle(), layers, &request, out);
}

}  // namespace System_Varko
