// The process-wide manifest information: its tables, the listings of its folders and the choice
// of servers.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>

#include "Corvanta/File.h"
#include "Corvanta/Network/Manifests.h"
#include "Corvanta/String.h"
#include "Corvanta/Time.h"

namespace Corvanta::Streaming {
namespace {
// Holds the files and servers of a manifest and turns a file's path id into a download URL.
// BuildFileURL finds the active file, PickServer makes a weighted random choice among the servers
// that are active now, and JoinPart puts the pieces together. DeactivateServers takes servers out
// of later choices. The server table, its order and the random generator are shared under
// serversMutex_, while processMutex guards the making and releasing of the one process-wide
// object.
constexpr uint32_t kPathRoom = 1024;
// Used when the file is not active or no server location matches the URL.
constexpr int32_t kDefaultRetries = 10;
// At most this many eligible servers take part in one choice: the first ones, in order.
constexpr size_t kCandidates = 5;

std::mutex processMutex;                    // serialises making and releasing
std::atomic<ManifestInfo*> processInfo{nullptr};  // holds one reference

// The folder made absolute, with '/' separators and one trailing '/'; "" when it cannot be.
std::string FolderOf(const char* directory) {
  char absolute[kPathRoom];
  if (!directory || !File::GetAbsolutePath(directory, absolute, sizeof absolute, false)) return "";
  std::string folder = absolute;
  std::replace(folder.begin(), folder.end(), '\\', '/');
  // The root folder already ends in '/', so it is not given a second one.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Ignores letter case. An empty location matches nothing; without that test it would be a prefix
// of any URL.
bool Prefixes(const std::string& location, const std::string& url) {
  return !location.empty() && url.size() >= location.size() &&
         String::PrefixEqualNoCase(url.c_str(), location.c_str(), location.size());
}

// Joined with one '/' between the parts where neither side has one; '\\' counts as '/'.
void JoinPart(std::string* out, std::string part) {
  std::replace(part.begin(), part.end(), '\\', '/');
  // An empty part adds no separator, and the front() calls below need at least one character.
  if (part.empty()) return;
  if (!out->empty() && out->back() != '/' && part.front() != '/') *out += '/';
  if (!out->empty() && out->back() == '/' && part.front() == '/') out->pop_back();
  *out += part;
}
}  // namespace

// Seeds the C library's generator, which the whole process shares.
ManifestRandomNumberGenerator::ManifestRandomNumberGenerator() { std::srand(unsigned(std::time(nullptr))); }

// The result lies in 0 to n - 1; the test also keeps a zero n away from the modulo.
int32_t ManifestRandomNumberGenerator::Random(int32_t n) { return n > 0 ? std::rand() % n : 0; }

ManifestInfo::ManifestInfo()
    : serverList_(new URL::ServerList),
      random_(std::make_unique<ManifestRandomNumberGenerator>()),
      http_(std::make_unique<System_Streaming::HttpCallback>()) {}

ManifestInfo::~ManifestInfo() = default;

Manifests::FileItem* ManifestInfo::FindActiveFile(int32_t pathId) {
  auto it = files_.find(pathId);
  return it != files_.end() && it->second->active ? it->second.get() : nullptr;
}

Manifests::FileItem* ManifestInfo::FindActiveFile(const char* path) {
  // FindPathId gives out no new id, so asking about an unknown path does not register it.
  return path ? FindActiveFile(registry_.FindPathId(path)) : nullptr;
}

std::vector<std::string> ManifestInfo::ListFiles(const char* directory) {
  std::vector<std::string> names;
  const std::string folder = FolderOf(directory);
  if (folder.empty()) return names;
  for (const auto& [id, item] : files_) {
    if (!item->active || item->size <= 0) continue;
    const size_t slash = item->fullPath.rfind('/');
    // Only files directly in the folder pass. For "/data/" (6 characters), "/data/a.bin" has its
    // last slash at 5 and fits, while "/data/x/b" has it at 7 and does not.
    if (slash == std::string::npos || slash + 1 != folder.size()) continue;
    if (String::PrefixEqualNoCase(item->fullPath.c_str(), folder.c_str(), folder.size()))
      names.push_back(item->fullPath.substr(slash + 1));
  }
  return names;
}

std::vector<std::string> ManifestInfo::ListSubdirectories(const char* directory) {
  std::vector<std::string> parts;
  const std::string folder = FolderOf(directory);
  if (folder.empty()) return parts;
  for (const auto& [id, item] : files_) {
    if (!item->active || item->size == 0) continue;
    if (!Prefixes(folder, item->fullPath)) continue;
    const std::string rest = item->fullPath.substr(folder.size());
    const size_t slash = rest.rfind('/');
    if (slash == std::string::npos || slash == 0) continue;
    // Keeps the whole relative folder, not its first component: "/data/x/y/f" under "/data/"
    // yields "x/y/", and "x/" is listed only if a file lies directly in it.
    std::string part = rest.substr(0, slash + 1);
    if (std::find(parts.begin(), parts.end(), part) == parts.end()) parts.push_back(std::move(part));
  }
  return parts;
}

std::string ManifestInfo::PickServer(const std::vector<std::string>& preferred) {
  const int64_t now = Time::GetTimeOfDay();
  std::lock_guard<std::mutex> hold(serversMutex_);
  std::vector<Manifests::ServerItem*> candidates;
  if (preferred.empty()) {
    for (auto& [name, server] : servers_) candidates.push_back(server.get());
  } else {
    // Unknown names are skipped. A name given twice becomes two candidates and so counts with
    // double weight.
    for (const std::string& name : preferred)
      if (auto it = servers_.find(name); it != servers_.end()) candidates.push_back(it->second.get());
  }
  struct Entry {
    Manifests::ServerItem* server;
    int64_t total;
  };
  std::vector<Entry> store;
  int64_t total = 0;
  for (Manifests::ServerItem* server : candidates) {
    // Only eligible servers fill the store, so inactive or weightless ones do not use up a place.
    if (store.size() == kCandidates) break;
    int32_t weight = 0;
    for (const Manifests::TimeSlot& slot : server->timeSlots) {
      // The slots must be in ascending order of start, as CheckServer sorts them. The last one
      // already begun sets the weight: with 8:00@50 and 20:00@10 it is 10 at 21:00, and 0 at 7:00.
      if (slot.start > now || !server->active) break;
      weight = slot.weight;
    }
    if (!server->active || weight <= 0) continue;
    // Running totals divide the range among the servers: weights 30 and 70 give totals 30 and 100,
    // so r from 0 to 29 picks the first and 30 to 99 the second. The sum is 64 bits wide because
    // several 32-bit weights can exceed an int32_t.
    total += weight;
    store.push_back({server, total});
  }
  if (total <= 0) return "";
  const int64_t r = random_->Random(int32_t(std::min<int64_t>(total, INT32_MAX)));
  for (const Entry& entry : store) {
    if (entry.total > r) {
      ++entry.server->useCount;
      return entry.server->location;
    }
  }
  // Reached only if a replaced generator returns a number at or above the total.
  return "";
}

std::string ManifestInfo::BuildFileURL(int32_t pathId) {
  Manifests::FileItem* item = FindActiveFile(pathId);
  if (!item) return "";
  std::string url = PickServer(item->validserver);
  // Without a server, joining would produce a bare relative path that looks like a result.
  if (url.empty()) return "";
  JoinPart(&url, item->path);
  JoinPart(&url, item->name);
  return url;
}

int32_t ManifestInfo::GetMaxRetry(const std::string& url, int32_t pathId) {
  if (!FindActiveFile(pathId)) return kDefaultRetries;
  std::lock_guard<std::mutex> hold(serversMutex_);
  for (auto& [name, server] : servers_)
    if (Prefixes(server->location, url)) return server->maxretry;
  return kDefaultRetries;
}

// Switches off all servers whose location begins the URL, not just the first match, provided their
// candeactivate is at least 1.
void ManifestInfo::DeactivateServers(const std::string& url, int32_t pathId) {
  if (!FindActiveFile(pathId)) return;
  std::lock_guard<std::mutex> hold(serversMutex_);
  for (auto& [name, server] : servers_)
    if (server->candeactivate >= 1 && Prefixes(server->location, url)) server->active = false;
}

// An item already held under this id is replaced.
void ManifestInfo::AddFile(int32_t pathId, std::unique_ptr<Manifests::FileItem> item) {
  files_[pathId] = std::move(item);
}

void ManifestInfo::AddServer(std::unique_ptr<Manifests::ServerItem> item) {
  std::lock_guard<std::mutex> hold(serversMutex_);
  const std::string name = item->ItemName();
  // Tested before the assignment below creates the entry. A server that replaces one of the same
  // name keeps its place, and the order list holds no name twice.
  if (servers_.find(name) == servers_.end()) serverOrder_.push_back(name);
  servers_[name] = std::move(item);
}

void ManifestInfo::AddServerPath(std::unique_ptr<Manifests::ServerPathItem> item) {
  const std::string name = item->ItemName();
  serverPaths_[name] = std::move(item);
}

void ManifestInfo::AddParameter(std::unique_ptr<Manifests::ParameterItem> item) {
  const std::string name = item->ItemName();
  parameters_[name] = std::move(item);
}

// Takes the lock PickServer holds while it draws, so the generator cannot be swapped in the middle
// of a choice. It must not be null, since PickServer calls it unchecked.
void ManifestInfo::SetRandomNumberGenerator(std::unique_ptr<ManifestRandomNumberGenerator> generator) {
  std::lock_guard<std::mutex> hold(serversMutex_);
  random_ = std::move(generator);
}

std::vector<Manifests::ServerItem*> ManifestInfo::ServersInOrder() {
  std::lock_guard<std::mutex> hold(serversMutex_);
  std::vector<Manifests::ServerItem*> out;
  for (const std::string& name : serverOrder_) out.push_back(servers_[name].get());
  return out;
}

// The lock covers the look-up, not what the caller does with the item afterwards.
Manifests::ServerItem* ManifestInfo::FindServer(const std::string& name) {
  std::lock_guard<std::mutex> hold(serversMutex_);
  auto it = servers_.find(name);
  return it != servers_.end() ? it->second.get() : nullptr;
}

// The caller gets no reference of its own; the one counted here belongs to the process and is
// given up in ReleaseManifestInfo.
ManifestInfo* GetManifestInfo() {
  if (ManifestInfo* info = processInfo.load(std::memory_order_acquire)) return info;
  std::lock_guard<std::mutex> hold(processMutex);
  // Another thread may have made the object while this one waited for the lock.
  if (ManifestInfo* info = processInfo.load(std::memory_order_acquire)) return info;
  auto* info = new ManifestInfo;
  info->AddRef();
  // Stored last, so a thread on the lock-free path above sees a fully built object that already
  // has its reference.
  processInfo.store(info, std::memory_order_release);
  return info;
}

void ReleaseManifestInfo() {
  ManifestInfo* info;
  {
    std::lock_guard<std::mutex> hold(processMutex);
    // Detached under the lock but released outside it, so a destructor does not run with
    // processMutex held. A later GetManifestInfo makes a new object.
    info = processInfo.exchange(nullptr, std::memory_order_acq_rel);
  }
  Lock::RefCounted::Release(info);
}

}  // namespace Corvanta::Streaming
