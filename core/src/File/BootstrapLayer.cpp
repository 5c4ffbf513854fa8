// The layer the head holds until the first request: it installs [POSIX -> null] and hands that
// request to the new stack.
#include "Corvanta/FileStack.h"
#include "File/StackInternal.h"

namespace Corvanta::File {
namespace {
uint8_t Bootstrap(Layer*, Request* request) {
  if (!InstallDefaultStack()) return 0;
  return Dispatch(GetStack(), request);
}

constexpr LayerTable kBootstrapTable = {{
    Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap,
    Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap,
    Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap,
    Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap, Bootstrap,
}};
}  // namespace

const LayerTable* BootstrapLayerTable() { return &kBootstrapTable; }

}  // namespace Corvanta::File
