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

// Request records start zeroed; information requests select everything.
inline Request MakeRequest(uint32_t op) {
  Request request{};
  request.op = op;
  request.infoSelect = -1;
  return request;
}

}  // namespace Corvanta::File
