// The HTTP source of a streamed file: its ranges downloaded from a server the manifest picks.
#include <cstdint>

#include "Corvanta/Network/Manifests.h"
#include "Corvanta/Network/Storage.h"

namespace Corvanta::Storage {

// Downloads a byte range of a streamed file into the caller's buffer, taking the servers,
// location, layout and number of attempts from the current manifest info. A failed download is
// passed back to that info through DeactivateServers, for this location and path, before false is
// returned.
bool HttpSource::Fetch(void* buffer, uint64_t offset, uint64_t length) {
  // The dispatch takes signed 64-bit values; larger ones would turn negative in the casts below.
  if (offset > uint64_t(INT64_MAX) || length > uint64_t(INT64_MAX) || fileSize_ > uint64_t(INT64_MAX)) return false;
  Streaming::ManifestInfo* info = Streaming::GetManifestInfo();
  Lock::RefPtr<Streaming::ManifestInfo> hold(info);
  Streaming::Transport::TransportRequest request;
  request.servers = info->Servers();
  request.location = Text::String(info->BuildFileURL(pathId_));
  if (const Streaming::Manifests::FileItem* item = info->FindActiveFile(pathId_)) {
    std::string path = item->path;
    // "data" and "a.bin" become "data/a.bin"; an empty path adds no slash.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    request.requestPath = Text::String(path + item->name);
    request.layout = item->layout.get();
  }
  request.attempts = info->GetMaxRetry(request.location.str(), pathId_);
  const bool fetched = Streaming::Transport::DownloadURLDispatch(&request, buffer, int64_t(fileSize_), int64_t(offset),
                                                                 int64_t(length));
  if (!fetched) info->DeactivateServers(request.location.str(), pathId_);
  return fetched;
}

}  // namespace Corvanta::Storage
