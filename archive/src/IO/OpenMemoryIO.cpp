// Opening a memory file: the memory layer with the offset layer above it.
#include "Corvanta/Archive/VarkoIO.h"
#include "IO/IOStack.h"

namespace System_Varko {

bool OpenMemoryIO(ArchiveFileHandle** out, Corvanta::Util::ByteBuffer* buffer) {
  IORequest request = MakeIORequest(kIOOpen, nullptr);
  request.buffer = buffer;
  return OpenIOHandle(NewIOHandle(), kLayerMemory, &request, out);
}

}  // namespace System_Varko
