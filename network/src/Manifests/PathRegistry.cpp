// The path registry: a small id for every local path, by its normalised form.
#include <atomic>
#include <cctype>
#include <string_view>

#include "Corvanta/File.h"
#include "Corvanta/Hash.h"
#include "Corvanta/Network/Manifests.h"
#include "Corvanta/String.h"
#include "Manifests/ManifestsTesting.h"

namespace Corvanta::Streaming {
namespace {
constexpr uint32_t kPathRoom = 1024;
std::atomic<uint64_t (*)(const char*)> pathHash{nullptr};
}  // namespace

PathKeyView PathKeyView::Of(const char* path) {
  auto hash = pathHash.load(std::memory_order_acquire);
  return {hash ? hash(path) : Hash::Fnv1a64Upper(path), path};
}

PathKey PathKey::Of(const std::string& path) { return {PathKeyView::Of(path.c_str()).hash, path}; }

namespace {
// By the hash, then by the text: the hash is of the upper-cased text, so the text compares the
// same way, without regard to case.
int Compare(uint64_t hashA, const char* a, uint64_t hashB, const char* b) {
  if (hashA != hashB) return hashA < hashB ? -1 : 1;
  return String::CompareNoCase(a, b);
}
}  // namespace

bool operator<(const PathKey& a, const PathKey& b) { return Compare(a.hash, a.path.c_str(), b.hash, b.path.c_str()) < 0; }
bool PathKeyLess::operator()(const PathKey& a, const PathKeyView& b) const {
  return Compare(a.hash, a.path.c_str(), b.hash, b.path) < 0;
}
bool PathKeyLess::operator()(const PathKeyView& a, const PathKey& b) const {
  return Compare(a.hash, a.path, b.hash, b.path.c_str()) < 0;
}

int32_t PathRegistry::GetPathId(const char* path) {
  if (!path) return -1;
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  const PathKey key = PathKey::Of(path);
  if (auto id = ids_.find(key); id != ids_.end()) return id->second;
  if (auto alias = aliases_.find(key); alias != aliases_.end()) {
    auto id = ids_.find(alias->second);
    return id != ids_.end() ? id->second : 0;
  }
  return RegisterPath(key);
}

namespace {
// Absolute, one trailing separator dropped, lower case; false when it cannot be made absolute.
bool Normalise(const std::string& path, PathKey* out) {
  char absolute[kPathRoom];
  if (!File::GetAbsolutePath(path.c_str(), absolute, sizeof absolute, false)) return false;
  std::string normal = absolute;
  if (!normal.empty() && (normal.back() == '/' || normal.back() == '\\')) normal.pop_back();
  for (char& c : normal) c = char(std::tolower(static_cast<unsigned char>(c)));
  *out = PathKey::Of(normal);
  return true;
}

// An absolute path that normalising would leave as it is, but for its letter case: its normal key
// is its own key (the hash and the order ignore case), so a miss of that key is the answer.
bool IsNormalAbsolute(std::string_view path) {
  if (path.empty() || path[0] != '/' || path.back() == '/' || path.find('\\') != std::string_view::npos) return false;
  const auto endsWith = [&path](const char* tail, size_t n) {
    return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
  };
  return path.find("//") == std::string_view::npos && path.find("/./") == std::string_view::npos &&
         path.find("/../") == std::string_view::npos && !endsWith("/.", 2) && !endsWith("/..", 3);
}
}  // namespace

int32_t PathRegistry::FindPathId(const char* path) {
  if (!path) return -1;
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  if (ids_.empty()) return -1;
  const PathKeyView view = PathKeyView::Of(path);
  if (auto id = ids_.find(view); id != ids_.end()) return id->second;
  if (auto alias = aliases_.find(view); alias != aliases_.end()) {
    auto id = ids_.find(alias->second);
    return id != ids_.end() ? id->second : -1;
  }
  // A path that is not in the manifest costs this look-up and no copy of it.
  if (IsNormalAbsolute(path)) return -1;
  const PathKey key{view.hash, path};
  PathKey normalKey;
  if (!Normalise(key.path, &normalKey)) return -1;
  auto id = ids_.find(normalKey);
  if (id == ids_.end()) return -1;
  aliases_[key] = normalKey;  // a spelling of a registered path: the next look-up is quick
  return id->second;
}

int32_t PathRegistry::RegisterPath(const PathKey& key) {
  PathKey normalKey;
  if (!Normalise(key.path, &normalKey)) return -1;
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  int32_t id;
  if (auto found = ids_.find(normalKey); found != ids_.end()) {
    id = found->second;
  } else {
    if (closed_) return -1;
    id = int32_t(ids_.size());
    ids_.emplace(normalKey, id);
  }
  aliases_[key] = normalKey;
  return id;
}

void PathRegistry::SetClosed(bool closed) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  closed_ = closed;
}

size_t PathRegistry::Size() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return ids_.size();
}

}  // namespace Corvanta::Streaming

namespace Corvanta::Streaming::Testing {
void SetPathHash(uint64_t (*hash)(const char* path)) { pathHash.store(hash, std::memory_order_release); }
}  // namespace Corvanta::Streaming::Testing
