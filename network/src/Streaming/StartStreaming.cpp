// Switching streaming on and off: the manifest read, the manifest information and its server
// list filled, the switch set, the archive's hooks installed and the layer pushed; and all of it
// undone again.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "Corvanta/File.h"
#include "Corvanta/Log.h"
#include "Corvanta/String.h"
#include "Streaming/StreamingInternal.h"
#include "URL/URLInternal.h"

namespace Corvanta::Streaming {
namespace {
constexpr uint32_t kPathRoom = 1024;
constexpr uint64_t kManifestLimit = 64u << 20;  // far above any manifest; outside input is bounded
constexpr const char* kLog = "Logs/Streaming.log";
constexpr int32_t kLogType = 5;

Storage::StreamedFile* AcquireForArchive(File::Handle* handle) {
  Storage::TrackedFile* tracked = nullptr;
  Storage::AcquireTrackedFile(&tracked, handle);
  return tracked;
}

void ReleaseForArchive(Storage::StreamedFile* file) { Storage::ReleaseTrackedFile(static_cast<Storage::TrackedFile*>(file)); }

const Storage::StreamingHooks kHooks{AcquireForArchive, ReleaseForArchive};

void LogRate(const uintptr_t*, uint64_t total, uint32_t rate) {
  Log::Printf(kLogType, kLog, "Download rate: %u bytes/s (%llu bytes in all)\n", rate, static_cast<unsigned long long>(total));
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// A folder of ours that is no link and that no one else can write.
bool CheckRoot(const std::string& root, std::string* error) {
  struct stat info {};
  if (::lstat(root.c_str(), &info) != 0) return Fail(error, "the streaming folder '" + root + "' does not exist");
  if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode)) return Fail(error, "the streaming folder '" + root + "' is no folder");
  if (info.st_uid != ::geteuid()) return Fail(error, "the streaming folder '" + root + "' belongs to another user");
  if (info.st_mode & (S_IWGRP | S_IWOTH)) return Fail(error, "others can write the streaming folder '" + root + "'");
  return true;
}

bool ReadLocalManifest(const std::string& path, std::string* text, std::string* error) {
  File::Handle* file = nullptr;
  if (!File::Open(path.c_str(), File::kModeReadExisting | File::kModeReadNoLock, &file))
    return Fail(error, "the streaming manifest '" + path + "' cannot be opened");
  File::Info info{};
  bool ok = File::GetInfo(file, &info) && info.size <= kManifestLimit;
  if (ok) {
    text->resize(size_t(info.size));
    uint32_t count = uint32_t(info.size);
    ok = info.size == 0 || (File::ReadAt(file, text->data(), 0, &count) && count == info.size);
  }
  (void)File::Close(file);  // read only
  return ok || Fail(error, "the streaming manifest '" + path + "' cannot be read");
}

bool FetchManifest(ManifestInfo* info, const std::string& url, std::string* text, std::string* error) {
  System_Streaming::HttpCallback& http = info->Http();
  http.Body().Clear();
  if (!URL::SendURLRequest(url.c_str(), &http) || http.CompletionStatus() != URL::kStatusComplete)
    return Fail(error, "the streaming manifest '" + url + "' cannot be downloaded (status " +
                           std::to_string(http.CompletionStatus()) + ")");
  if (http.Body().size() > kManifestLimit) return Fail(error, "the streaming manifest '" + url + "' is too large");
  *text = http.Body().str();
  http.Body().Clear();
  return true;
}

bool IsHttp(const std::string& text) { return String::PrefixEqualNoCase(text.c_str(), "http://", 7); }
}  // namespace

bool StartStreaming(const StreamingSetup& setup, std::string* error) {
  if (StreamingIsEnabled()) return Fail(error, "streaming is on already");
  char absolute[kPathRoom];
  if (setup.streamingRoot.empty() || !File::GetAbsolutePath(setup.streamingRoot.c_str(), absolute, sizeof absolute, false))
    return Fail(error, "the streaming folder '" + setup.streamingRoot + "' cannot be made absolute");
  std::string root = absolute;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (!CheckRoot(root, error)) return false;

  ManifestInfo* info = GetManifestInfo();
  std::string text;
  const bool overHttp = IsHttp(setup.manifest);
  bool read = overHttp ? FetchManifest(info, setup.manifest, &text, error) : ReadLocalManifest(setup.manifest, &text, error);
  ManifestSource source{root, overHttp, "the streaming manifest '" + setup.manifest + "'"};
  if (!read || !ReadManifest(info, text, source, error)) {
    ReleaseManifestInfo();
    return false;
  }

  StreamingSwitches().enabled.store(true, std::memory_order_release);
  // The chunks come over HTTP on the install's worker threads. libcurl is set up here, on the
  // thread that switches streaming on: OpenSSL keeps state for the thread that sets it up, and a
  // worker of a pool that lives until the process ends would never give it back.
  (void)URL::Internal::EnsureCurl();
  Storage::SetStreamingHooks(&kHooks);
  File::FileStack_Streaming::SetTable(StreamingLayerTable());
  if (!File::PushLayer(File::GetStack(), StreamingLayerTable())) {
    StreamingShutdown();
    return Fail(error, "the streaming layer cannot be pushed: out of memory");
  }
  static const uintptr_t context[4] = {};
  Transport::DownloadRateStats::SetNotify(LogRate, context, true);
  return true;
}

bool StartStreamingFromSettings(const char* tomesFolder, bool* started, std::string* error) {
  *started = false;
  const char* manifest = std::getenv(kManifestSetting);
  if (!manifest || !*manifest) return true;
  const char* root = std::getenv(kRootSetting);
  StreamingSetup setup{manifest, root && *root ? root : tomesFolder ? tomesFolder : ""};
  if (!StartStreaming(setup, error)) return false;
  *started = true;
  return true;
}

void StreamingShutdown() {
  if (!StreamingSwitches().enabled.exchange(false, std::memory_order_acq_rel)) return;
  static const uintptr_t context[4] = {};
  Transport::DownloadRateStats::SetNotify(nullptr, context, false);
  // No locality question reaches a tracked file once the files are closed.
  Storage::SetStreamingHooks(nullptr);
  const File::LayerTable* table = StreamingLayerTable();
  if (File::PopLayer(table)) {
    // The layer's own shutdown runs once more, on a node of its own with nothing below.
    File::Layer node{};
    node.next = nullptr;
    for (uint32_t i = 0; i < File::kSlotCount; ++i) node.slots[i] = table->slots[i];
    node.table = table;
    node.refCount.store(1);
    File::Request request{};
    request.op = File::kOpShutdown;
    request.infoSelect = -1;
    (void)table->slots[File::kOpShutdown / 4](&node, &request);  // a shutdown has nothing to report
  }
  // Every streamed handle goes before the manifest whose tracker its tracked file names.
  Internal::CloseAllStreamedFiles();
  ReleaseManifestInfo();
}

namespace Internal {
uint8_t ShutdownOperation(File::Layer* self, File::Request* request) {
  StreamingShutdown();
  CloseAllStreamedFiles();
  if (self->next) (void)File::PassDown(self, request);  // the layers below shut down too
  return 1;
}
}  // namespace Internal

}  // namespace Corvanta::Streaming
