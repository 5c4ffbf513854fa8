// The bottom of every stack: every operation fails, except that a physical span is the range
// itself and that closing succeeds, since nothing below the layers was ever opened (releasing a
// handle without a bottom layer must not report a failed close).
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
bool Fail(IOLayer*, IORequest*) { return false; }
bool Succeed(IOLayer*, IORequest*) { return true; }

constexpr IOLayer kDefaultLayer = {
    0, nullptr, {Fail, Succeed, Fail, Fail, Fail, Fail, Fail, Fail, Fail, Fail, Succeed}, {}};
}  // namespace

const IOLayer* DefaultLayerTable() { return &kDefaultLayer; }

}  // namespace System_Varko
