// Page switches asked for by other threads.
#include "Corvanta/Frontend/Pages/InstallerUI.h"

namespace Corvanta::Frontend {

bool InstallerUI::RequestPage(const std::string& page, Lock::Event* done) {
  {
    Lock::ScopedLock hold(mutex_);
    if (!requestsAborted_) {
      pageRequests_.push_back({page, done});
      return true;
    }
  }
  if (done) done->Signal();  // torn down: answered, never loaded
  return false;
}

bool InstallerUI::ProcessPageRequests(bool abort) {
  std::vector<PageRequest> requests;
  {
    Lock::ScopedLock hold(mutex_);
    if (abort) requestsAborted_ = true;
    // Taken out whole: a page loaded below may ask for another, which waits for the next tick.
    requests.swap(pageRequests_);
  }
  if (requests.empty()) return false;
  for (size_t i = 0; i < requests.size(); ++i) {
    // Only the newest page is loaded; its requester is answered after the load.
    if (!abort && i + 1 == requests.size()) LoadRequestedPage(requests[i].page);
    if (requests[i].done) requests[i].done->Signal();
  }
  return true;
}

}  // namespace Corvanta::Frontend
