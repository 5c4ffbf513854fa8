// SendURLRequest: builds the request from its callback, then runs it on the caller's thread or
// hands it to the download thread.
#include <memory>

#include "Corvanta/ThreadLocalStorage.h"
#include "URL/URLInternal.h"

namespace Corvanta::URL {
namespace {
using namespace Internal;

// Each thread keeps a multi handle for its synchronous requests, so that its connections are
// reused; a request sent from inside another one's callback gets a set of its own.
ThreadLocalStorage::Slot synchronousSlot;
thread_local int synchronousDepth = 0;

void* NewSet(uintptr_t) { return new TransferSet(Path::kSynchronous); }
void DeleteSet(void* set) { delete static_cast<TransferSet*>(set); }

bool RunSynchronous(std::unique_ptr<Transfer> transfer, DownloadCallback* callback) {
  int32_t status = kStatusFailure;
  TransferSet* set = nullptr;
  std::unique_ptr<TransferSet> nested;
  if (synchronousDepth == 0)
    set = static_cast<TransferSet*>(ThreadLocalStorage::Get(&synchronousSlot, NewSet, 0, DeleteSet));
  if (!set) {
    nested = std::make_unique<TransferSet>(Path::kSynchronous);
    set = nested.get();
  }
  ++synchronousDepth;
  transfer->ReportStatusTo(&status);
  set->Add(transfer.release());
  while (set->Running()) set->Step(1000);
  --synchronousDepth;
  callback->Wait();
  return status == kStatusComplete;
}
}  // namespace

bool SendURLRequest(const char* url, DownloadCallback* callback) {
  // Created by the first request of the process, synchronous or not.
  if (!EnsureDownloadThread()) return false;
  Request request;
  if (!BuildRequest(url, callback, &request)) return false;
  bool synchronous = request.synchronous;

  if (!request.http) {
    // Not an HTTP URL: answered as a response without a status code.
    if (!synchronous) return EnqueueNoStatus(callback);
    callback->OnStatusCode(-1);
    callback->OnComplete(kStatusFailure);
    callback->Wait();
    return false;
  }
  auto transfer = std::make_unique<Transfer>(std::move(request), callback);
  if (!transfer->Prepare()) return false;
  if (synchronous) return RunSynchronous(std::move(transfer), callback);
  if (!EnqueueTransfer(transfer.get())) return false;
  transfer.release();  // the download thread owns it now
  return true;
}

}  // namespace Corvanta::URL
