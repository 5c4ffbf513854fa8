// The outermost layer of a shared handle: one recursive mutex per handle serialises every
// operation below it (recursive, so a layer that calls the stack again does not block itself).
#include <new>

#include "Corvanta/Lock.h"
#include "IO/IOStack.h"

namespace System_Varko {
namespace {
using Corvanta::Lock::Mutex;
using Corvanta::Lock::ScopedLock;

bool Open(IOLayer* self, IORequest* request) {
  if (!PassOn(self, request)) return false;
  // A handle moved to another stack while it is open (a delta file once its metadata is read)
  // keeps its mutex: a thread may hold it, or wait for it, across the move.
  if (request->handle->lockMutex) return true;
  Mutex* mutex = new (std::nothrow) Mutex;
  if (!mutex) {
    IORequest close = MakeIORequest(kIOClose, request->handle);
    (void)CallBeneath(self, kIOOpen, &close);  // the open fails anyway; its cause is the memory
    return false;
  }
  request->handle->lockMutex = mutex;
  return true;
}

bool Close(IOLayer* self, IORequest* request) {
  const bool ok = PassOn(self, request);
  delete request->handle->lockMutex;
  request->handle->lockMutex = nullptr;
  return ok;
}

bool Locked(IOLayer* self, IORequest* request) {
  ScopedLock hold(*request->handle->lockMutex);
  return PassOn(self, request);
}

constexpr IOLayer kLockLayer = {
    kLayerLock, nullptr, {Open, Close, Locked, Locked, Locked, Locked, Locked, Locked, Locked, Locked, nullptr}, {}};

}  // namespace

const IOLayer* LockLayerTable() { return &kLockLayer; }

}  // namespace System_Varko
