// Socket helpers of the network layer: errno translation.
#include <cerrno>

#include "Corvanta/Error.h"
#include "Corvanta/Net.h"

namespace Corvanta::Net {

bool Shutdown() { return true; }

int32_t TranslateError(uint32_t operation) {
  // Read first, before another call can change errno.
  int error = errno;
  if (error == 0) return 0;
  if ((operation == kOperationSend || operation == kOperationReceive) && (error == EAGAIN || error == EWOULDBLOCK))
    return Error::kNetWouldBlock;
  if (operation == kOperationConnect && error == EINPROGRESS) return Error::kNetInProgress;
  // Everything else passes through as the plain errno value, including EAGAIN from a connect,
  // which is translated for send and receive only.
  return error;
}

}  // namespace Corvanta::Net
