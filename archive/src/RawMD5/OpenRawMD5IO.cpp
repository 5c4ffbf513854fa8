// A raw-MD5 handle for an archived file, on the stack of the raw-MD5 layer.
#include "IO/IOStack.h"
#include "RawMD5/RawMD5Internal.h"

namespace System_Varko {

bool OpenRawMD5IO(IOHandle* file, uint32_t chunkSize, uint32_t openFlags, ArchiveFileHandle** out) {
  *out = nullptr;
  if (!file || chunkSize == 0) return false;
  IOHandle* handle = NewIOHandle();
  if (handle) handle->archive = file->archive;  // the open decides the write mode with it
  IORequest request = MakeIORequest(kIOOpen, handle);
  request.name = file->name;
  request.flags = openFlags;
  request.entry = &file->entry;
  request.blockIndex = file->blockIndex;
  request.length = chunkSize;
  if (!OpenIOHandle(handle, kLayerRawMd5, &request, out)) return false;
  RawMD5State* state = RawMD5::StateOf(handle);
  state->name = file->name ? file->name : "";
  handle->name = state->name.data();
  handle->blockIndex = file->blockIndex;
  return true;
}

}  // namespace System_Varko
