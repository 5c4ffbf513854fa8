// A layer with no operations: pushing it changes no behaviour, only the flag word of the stack.
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
constexpr IOLayer kEmptyLayer = {0, nullptr, {}, {}};
}  // namespace

const IOLayer* EmptyLayerTable() { return &kEmptyLayer; }

}  // namespace System_Varko
