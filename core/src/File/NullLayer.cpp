// The bottom of the default stack: fixed answers for whatever reaches it.
#include "Corvanta/FileStack.h"

namespace Corvanta::File {
namespace {
uint8_t No(Layer*, Request*) { return 0; }
uint8_t Yes(Layer*, Request*) { return 1; }

constexpr LayerTable kNullTable = {{
    No, No, No, No, No, No, No, No, No, No, No, No, No, No, No, No,
    No, No, No, No, No, No, No, No, No, No, No, No, No, No, No, Yes,  // op 124: shutdown
}};
}  // namespace

const LayerTable* NullLayerTable() { return &kNullTable; }

}  // namespace Corvanta::File
