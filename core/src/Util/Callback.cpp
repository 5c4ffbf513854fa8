/*
 * Calls the stored function with its stored argument, or returns 0 when none is set.
 */
#include "Corvanta/Util.h"

namespace Corvanta::Util {

uintptr_t Callback::Invoke(const Callback& holder) {
  return holder.function ? holder.function(holder.argument) : 0;
}

}  // namespace Corvanta::Util
