// The transport by the location's scheme, and the "file://" transport.
#include <algorithm>

#include "Corvanta/File.h"
#include "Corvanta/String.h"
#include "Transport/TransportInternal.h"

namespace Corvanta::Streaming::Transport {
namespace {
using Transporter = bool (*)(TransportRequest*, void*, int64_t, int64_t, int64_t);
// A location is matched by its prefix without regard to case, and the first match decides.
struct Scheme {
  const char* prefix;
  Transporter transport;
};
constexpr Scheme kSchemes[] = {{"file://", FetchFileURL}, {"http://", DownloadURL}};
// A read of the file API counts in 32 bits.
constexpr int64_t kReadStep = 1 << 30;
}  // namespace

// An unknown scheme returns false without an error report.
bool DownloadURLDispatch(TransportRequest* request, void* buffer, int64_t fileSize, int64_t offset, int64_t size) {
  if (!request || request->location.empty()) return false;
  for (const Scheme& scheme : kSchemes)
    if (String::PrefixEqualNoCase(request->location.c_str(), scheme.prefix, String::Length(scheme.prefix)))
      return scheme.transport(request, buffer, fileSize, offset, size);
  return false;
}

bool FetchFileURL(TransportRequest* request, void* buffer, int64_t fileSize, int64_t offset, int64_t size) {
  if (!request || request->location.size() < 7 || !buffer || offset < 0 || size < 0) return false;
  File::Handle* file = nullptr;
  if (!File::Open(request->location.c_str() + 7, File::kModeReadExisting | File::kModeReadNoLock, &file)) return false;
  bool ok = true;
  for (int64_t done = 0; ok && done < size;) {
    uint32_t count = uint32_t(std::min(size - done, kReadStep));
    // ReadAt takes count by pointer and may change it, so the wanted number is kept to turn a
    // short read into a failure. A read of 2.5 GiB takes three steps.
    uint32_t want = count;
    ok = File::ReadAt(file, static_cast<uint8_t*>(buffer) + done, offset + done, &count) && count == want;
    done += count;
  }
  // Read-only: a failed close loses nothing that was read.
  (void)File::Close(file);
  return ok;
}

}  // namespace Corvanta::Streaming::Transport
