// The completion status of a transfer that libcurl ended with an error, one table per path.
#include "URL/URLInternal.h"

namespace Corvanta::URL::Internal {
namespace {
struct Row {
  CURLcode code;
  int32_t status;
};

// The download thread tells time-outs, unknown hosts and lost connections apart.
constexpr Row kAsynchronous[] = {
    {CURLE_OPERATION_TIMEDOUT, kStatusTimedOut},
    {CURLE_COULDNT_RESOLVE_HOST, kStatusHostNotFound},
    {CURLE_COULDNT_CONNECT, kStatusNoConnection},
    {CURLE_SEND_ERROR, kStatusNoConnection},
    {CURLE_RECV_ERROR, kStatusNoConnection},
    {CURLE_GOT_NOTHING, kStatusNoConnection},
};
}  // namespace

int32_t StatusFromCurlCode(CURLcode code, Path path) {
  if (code == CURLE_OK) return kStatusComplete;
  // The synchronous path reports every transport error alike.
  if (path == Path::kSynchronous) return kStatusNoConnection;
  for (const Row& row : kAsynchronous)
    if (row.code == code) return row.status;
  return kStatusFailure;
}

}  // namespace Corvanta::URL::Internal
