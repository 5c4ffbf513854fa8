// The open-file record of the POSIX layer, for code that works on the descriptor itself
// (preallocation, the streaming storage).
#pragma once
#include <cstdint>

#include "Corvanta/File.h"

namespace Corvanta::File {

struct PosixHandle : Handle {
  int32_t fd;                  // -1 when closed; opened O_NONBLOCK (no effect on a regular file of
                               // a local file system; the layer's reads and writes drop it on EAGAIN)
  uint32_t mode;               // the open-mode bits
  uint8_t infoValid;           // `info` is current
  Info info;                   // cached information; info.name points at `path`
  const uint32_t* sizeSource;  // when set and non-zero, refreshing leaves both sizes alone
  char* path;                  // the path as opened, '\' turned into '/' (owned by the record)
};

// The POSIX record of a handle opened through the default stack; null for null.
inline PosixHandle* AsPosix(Handle* handle) { return static_cast<PosixHandle*>(handle); }

}  // namespace Corvanta::File
