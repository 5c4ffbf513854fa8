// The file cache. Unlike the other two it has a lock: the install thread reaches it through the
// disc-swap sound while the main thread plays the page's sounds.
#include <memory>
#include <unordered_map>

#include "Corvanta/Frontend/Resources/ResourceCache.h"
#include "Corvanta/Lock.h"
#include "Corvanta/RefString.h"
#include "ResourceCache/ResourceCacheInternal.h"

namespace Corvanta::Frontend {
namespace {

struct FileCache {
  Lock::Mutex mutex;
  // Records stay where they are while the map grows: callers hold pointers to them.
  std::unordered_map<Util::RefString, std::unique_ptr<FileRecord>, Util::RefStringHashNoCase, Util::RefStringEqualNoCase>
      records;  // GUARDED_BY(mutex)
};

FileCache& Cache() {
  static FileCache* cache = new FileCache;  // lives to the very end: sounds may play at exit
  return *cache;
}

}  // namespace

const FileRecord* ResourceCache::FindOrLoadFile(const char* name) {
  if (!name) name = "";
  FileCache& cache = Cache();
  Lock::ScopedLock hold(cache.mutex);
  auto found = cache.records.find(Util::RefString::Borrow(name));
  if (found != cache.records.end()) return found->second.get();
  auto record = std::make_unique<FileRecord>();
  // A file that cannot be read is kept empty: the failure is logged once, not at every sound.
  (void)Internal::ReadUIFile(name, *record, "ResourceCache::FindOrLoadFile");
  return cache.records.emplace(Util::RefString(name), std::move(record)).first->second.get();
}

void ResourceCache::ClearFiles() {
  FileCache& cache = Cache();
  Lock::ScopedLock hold(cache.mutex);
  cache.records.clear();
}

}  // namespace Corvanta::Frontend
