// One request over a server list: the best server first, the next one whenever an answer does
// not come in time. Every server's request URL is joined the same way.
#include "Corvanta/Network/ServerList.h"
#include "Corvanta/Archive/SFile.h"
#include "Corvanta/String.h"

namespace Corvanta::URL {

bool DownloadURLFromServerList(ServerList* list, const char* url, DownloadCallback* callback, uint32_t timeoutMs) {
  if (!list || list->Size() == 0 || (url && String::PrefixEqualNoCase(url, "http://", 7)))
    return SendURLRequest(url, callback);
  Lock::RefPtr<ServerList> hold(list);
  ServerList::ShufflePriorities(list);
  list->SetTimeoutMs(timeoutMs);
  std::vector<ServerEntry> order;
  {
    Lock::ScopedLock lock(list->Mutex());
    order = list->Servers();
  }

  bool result = false;
  MultiServerCallback* wrapper = nullptr;
  for (size_t i = 0; i < order.size(); ++i) {
    if (wrapper) wrapper->Release();  // the sender moves on
    wrapper = new MultiServerCallback(callback, order[i], list);
    {
      Lock::ScopedLock lock(list->Mutex());
      auto it = list->FindServer(order[i].url);
      if (it != list->End()) it->attempts += 1;
    }
    char full[1025];
    result = SFileMakeFullPath(full, sizeof full, order[i].url.c_str(), url) && SendURLRequest(full, wrapper);
    if (!result) wrapper->Release();  // the request never started: its reference goes now
    if (i + 1 == order.size()) break;
    // A request that did not start gets no answer to wait for.
    if (result && !wrapper->WaitForAnswer(timeoutMs)) break;
  }
  if (result && wrapper->Forwarding() && callback->IsSynchronous()) wrapper->Wait();
  wrapper->Release();
  return result;
}

}  // namespace Corvanta::URL
