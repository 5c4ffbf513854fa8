// A layer for the file-system request stack that makes chosen requests fail, for tests of the
// failure paths above it. While an instance lives its layer is the top of the stack; it counts
// every request, fails the ones it was told to and passes everything else down.
// One instance at a time.
#pragma once
#include <cerrno>
#include <cstdint>

#include "Corvanta/FileStack.h"

namespace Corvanta::Test {

enum class FileFault : uint32_t {
  kRead,    // read and read-at
  kWrite,   // write and write-at, and set-end-of-file requests that reserve space (File::Reserve)
  kFlush,
  kRename,  // move
  kCreate,  // an open that may create the file, and create directory
  kClose,   // the file is closed all the same (its handle is gone), then the close reports failure
  kHandleInfo,  // information about an open file (its size, its path), answered with a plain 0
  kDelete,      // deleting a file
  kRemoveDirectory,
  kCount,
};

class FaultInjection {
 public:
  FaultInjection();   // pushes the layer on the process stack
  ~FaultInjection();  // pops it (it must be on top again by then)
  FaultInjection(const FaultInjection&) = delete;
  FaultInjection& operator=(const FaultInjection&) = delete;

  // The nth call of the kind from now on (1 = the next) fails with errnoValue: last error
  // errno + 100 and a record "FaultInjection - ...".
  void FailNth(FileFault fault, uint32_t n, int errnoValue = EIO);
  // Every call of the kind from the nth on fails.
  void FailFrom(FileFault fault, uint32_t n, int errnoValue = EIO);
  // Every write and reservation fails as on a full disk (ENOSPC, last error 128) while on.
  void SetDiskFull(bool on);
  // Free-space requests answer this many bytes while it is not negative (-1, the default, asks
  // the disk), so that messages about missing space can be checked on any machine.
  void SetFreeSpace(int64_t bytes);
  // Called with every request of a kind that can fail here, before the layer counts it or lets
  // it fail, on the requesting thread; null removes it. A test that kills its process at a chosen
  // step of an operation puts the kill here.
  using Hook = void (*)(FileFault fault, const File::Request* request, void* context);
  void SetHook(Hook hook, void* context);
  // Forgets the planned failures and the hook and sets every count to 0.
  void Reset();

  uint32_t Calls(FileFault fault) const;   // calls of the kind seen
  uint32_t Calls(File::Op op) const;       // requests of one operation code seen
  uint32_t Injected() const;               // failures made
  static const File::LayerTable* Table();
};

}  // namespace Corvanta::Test
