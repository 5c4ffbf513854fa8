// Internals of the file-system stack shared by its source files.
#pragma once
#include "Corvanta/File.h"

namespace Corvanta::File {

// A node with one reference, a copy of the table's slots, and `next` (whose reference it takes over).
Layer* NewLayer(const LayerTable* table, Layer* next);
// Replaces a bootstrap head (or an empty cell) by [POSIX -> null]; exactly once however many
// threads race. False when memory is exhausted.
bool InstallDefaultStack();
// Empties the head cell and releases its node.
bool ReleaseWholeStack();
// Test hook: the nodes whose last reference is gone but which a running request still uses.
int NodesSetAsideForTests();

// Open and close on a given stack (the public functions use the whole stack).
bool OpenOnStack(Layer** stack, const char* path, uint32_t mode, PreallocateParams* params, Handle** out);
bool CloseOnStack(Layer** stack, Handle* handle);

// A request with every field empty; information requests select everything. Set field by field:
// the compilers clear a whole record with a string instruction that costs more than the rest of
// a dispatch.
inline Request MakeRequest(uint32_t op) {
  static_assert(sizeof(Request) == 208, "a new field of Request must be emptied here");
  Request request;
  request.op = op;
  request.path = nullptr;
  request.secondPath = nullptr;
  request.handle = nullptr;
  request.info = nullptr;
  request.infoStorage = Info{};
  request.infoMask = 0;
  request.infoSelect = -1;
  request.mode = 0;
  request.buffer = nullptr;
  request.count = 0;
  request.offset = 0;
  request.length = 0;
  request.whence = 0;
  request.outBuffer = nullptr;
  request.outSize = 0;
  request.createParents = 0;
  request.resolveLinks = 0;
  request.callbackContext = nullptr;
  request.callback = nullptr;
  request.preallocation = nullptr;
  request.overwrite = 0;
  request.umaskZero = 0;
  request.sparse = 0;
  request.readWriteOption = 0;
  return request;
}

}  // namespace Corvanta::File
