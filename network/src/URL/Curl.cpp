// libcurl's process set-up and the share handle of every easy handle.
//
// The share keeps host names and TLS sessions. Connections stay in the cache of the multi handle
// that made them (one per thread): libcurl 7.88 does not share connections safely between
// threads that run at the same time.
#include <mutex>

#include "Corvanta/Lock.h"
#include "URL/URLInternal.h"

namespace Corvanta::URL::Internal {
namespace {
Lock::OnceState curlStarted;
bool curlReady = false;
CURLSH* share = nullptr;
std::mutex shareLocks[CURL_LOCK_DATA_LAST];

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { shareLocks[data].lock(); }
void UnlockShare(CURL*, curl_lock_data data, void*) { shareLocks[data].unlock(); }

void Start(uintptr_t) {
  curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!curlReady) return;
  // Never freed: easy handles of threads that end after the module may still use it.
  share = curl_share_init();
  if (share && (curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare) != CURLSHE_OK ||
                curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare) != CURLSHE_OK ||
                curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK ||
                curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK)) {
    curl_share_cleanup(share);
    share = nullptr;
  }
}
}  // namespace

bool EnsureCurl() {
  Lock::CallOnce(&curlStarted, Start, 0);
  return curlReady;
}

CURLSH* Share() {
  EnsureCurl();
  return share;
}

}  // namespace Corvanta::URL::Internal
