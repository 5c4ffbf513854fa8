// Streaming manifests: which files may be streamed (their sizes, their paths on the download
// servers, their chunk layout there), the servers with their time slots, and the path registry
// that gives every local path a small id. One process-wide ManifestInfo holds them, with the
// server list the downloads use and the storage tracker of the streamed files.
//
// The manifest text: a section line "file=NAME", "server=NAME", "serverpath=NAME" or
// "parameter=NAME", then key lines of a TAB, the key, '=' and the value; lines end with "\r\n"
// (a plain "\n" is read too). ReadManifest refuses a manifest with any unsafe or malformed line.
//
// Threads: the tables are filled before streaming starts; afterwards only the servers' use counts
// and active flags change, under the manifest's own mutex. The path registry has its own mutex.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Corvanta/Network/ServerList.h"
#include "Corvanta/Network/Storage.h"
#include "Corvanta/Network/Transport.h"
#include "Corvanta/Network/URL.h"
#include "Corvanta/RefCounted.h"

namespace Corvanta::Streaming {

// "H:MM" as nanoseconds after midnight of 2000-01-01 UTC; fields that do not parse count 0.
int64_t ParseTimeOfDay(const char* text);

namespace Manifests {

class ManifestItem {
 public:
  explicit ManifestItem(std::string itemName) : itemName_(std::move(itemName)) {}
  virtual ~ManifestItem() = default;
  // One key line; false for a null or unknown key (keys ignore letter case).
  virtual bool ParseKey(const char* key, const char* value) { return false; }
  // The item in the manifest text, at most size - 1 characters (the buffer is emptied first).
  virtual void Write(char* buffer, int32_t size) const {}
  const std::string& ItemName() const { return itemName_; }

 private:
  std::string itemName_;
};

class FileItem final : public ManifestItem {
 public:
  using ManifestItem::ManifestItem;
  bool ParseKey(const char* key, const char* value) override;
  void Write(char* buffer, int32_t size) const override;

  std::string name;        // the file's name
  std::string path;        // its folder on the servers (and below the streaming root)
  std::string fullPath;    // absolute local path, '/' separators; set by the reader
  std::string transportitem;
  int64_t size = 0;
  std::shared_ptr<const Transport::ChunkLayout> layout;  // null: a plain file on the servers
  int32_t flags = 0;
  bool active = false;     // set by the reader for files in use
  int32_t fileversion = 0;
  int32_t priority = -1;
  std::vector<std::string> validserver;  // preferred servers, in order
  std::vector<std::string> tag;
  // The chunk layout's keys, taken by the reader: -1 when absent.
  int64_t blockSize = -1;
  int64_t partSize = -1;
};

struct TimeSlot {
  int64_t start;   // time of day as ParseTimeOfDay gives it
  int32_t weight;
};

class ServerItem final : public ManifestItem {
 public:
  explicit ServerItem(std::string itemName);
  bool ParseKey(const char* key, const char* value) override;
  void Write(char* buffer, int32_t size) const override;

  std::string location;  // URL prefix of the server, with its scheme
  std::vector<std::string> timeslotid;
  std::vector<TimeSlot> timeSlots;  // one slot {0:00, 100} until the reader sets them
  int32_t useCount = 0;
  int32_t candeactivate = 0;
  int32_t maxretry = 10;
  bool active = true;
};

class ServerPathItem final : public ManifestItem {
 public:
  using ManifestItem::ManifestItem;
  bool ParseKey(const char* key, const char* value) override;
  void Write(char* buffer, int32_t size) const override;
  std::string path;
};

class ParameterItem final : public ManifestItem {
 public:
  using ManifestItem::ManifestItem;
  bool ParseKey(const char* key, const char* value) override;
  std::string value;
};

}  // namespace Manifests

// A path as asked: the FNV-1a hash of its upper-cased text, and the text. Keys order by the hash,
// then by the text without regard to case: two paths that share a hash stay two keys.
struct PathKey {
  uint64_t hash;
  std::string path;
  static PathKey Of(const std::string& path);
  friend bool operator<(const PathKey& a, const PathKey& b);
};
// A key to look up without copying the path; the maps of keys take it as it is.
struct PathKeyView {
  uint64_t hash;
  const char* path;
  static PathKeyView Of(const char* path);
};
struct PathKeyLess {
  using is_transparent = void;
  bool operator()(const PathKey& a, const PathKey& b) const { return a < b; }
  bool operator()(const PathKey& a, const PathKeyView& b) const;
  bool operator()(const PathKeyView& a, const PathKey& b) const;
};

// Ids for local paths: 0, 1, 2 ... in the order distinct paths are first seen. A path is made
// absolute, one trailing separator dropped and the whole turned to lower case, so that letter
// case and a trailing separator do not make another id.
class PathRegistry {
 public:
  // The id of the path, registering it when new; -1 when it cannot be made absolute, or when the
  // registry is closed and the path is new.
  int32_t GetPathId(const char* path);
  int32_t RegisterPath(const PathKey& key);
  // The id of a path registered before (under any of its spellings), else -1; registers nothing,
  // so that asking about every path the process opens never grows the registry.
  int32_t FindPathId(const char* path);
  void SetClosed(bool closed);
  size_t Size();

 private:
  std::recursive_mutex mutex_;
  std::map<PathKey, PathKey, PathKeyLess> aliases_;  // guarded by mutex_: as asked -> normalised
  std::map<PathKey, int32_t, PathKeyLess> ids_;      // guarded by mutex_: normalised -> id
  bool closed_ = false;                  // guarded by mutex_
};

class ManifestRandomNumberGenerator {
 public:
  ManifestRandomNumberGenerator();  // seeds rand() with the time
  virtual ~ManifestRandomNumberGenerator() = default;
  // rand() modulo n (n above 0).
  virtual int32_t Random(int32_t n);
};

class ManifestInfo : public Lock::RefCounted {
 public:
  ManifestInfo();
  ~ManifestInfo() override;

  // The active item of the path (looked up, never registered) or of its id, or null.
  Manifests::FileItem* FindActiveFile(const char* path);
  Manifests::FileItem* FindActiveFile(int32_t pathId);
  // Names of the active files of size above 0 directly in the folder.
  std::vector<std::string> ListFiles(const char* directory);
  // The folder parts (each with its trailing '/') of the active files below the folder.
  std::vector<std::string> ListSubdirectories(const char* directory);
  // A server's location chosen by weight among the preferred servers (all when none are named)
  // whose time slot now is active; "" when none can be chosen.
  std::string PickServer(const std::vector<std::string>& preferred);
  // The location of a server picked for the file joined with the file's path and name; "" without
  // an active item or a server.
  std::string BuildFileURL(int32_t pathId);
  // The retry count of the first server whose location prefixes the URL (10 when none does, or
  // when the id has no active item).
  int32_t GetMaxRetry(const std::string& url, int32_t pathId);
  // Switches off every server that may be switched off and whose location prefixes the URL.
  void DeactivateServers(const std::string& url, int32_t pathId);

  // Filling (before streaming starts). The manifest owns what it is given.
  void AddFile(int32_t pathId, std::unique_ptr<Manifests::FileItem> item);
  void AddServer(std::unique_ptr<Manifests::ServerItem> item);
  void AddServerPath(std::unique_ptr<Manifests::ServerPathItem> item);
  void AddParameter(std::unique_ptr<Manifests::ParameterItem> item);
  void SetRandomNumberGenerator(std::unique_ptr<ManifestRandomNumberGenerator> generator);

  // Servers in the order they were added (the table itself is ordered by name).
  std::vector<Manifests::ServerItem*> ServersInOrder();
  Manifests::ServerItem* FindServer(const std::string& name);
  const std::map<int32_t, std::unique_ptr<Manifests::FileItem>>& Files() const { return files_; }
  const std::map<std::string, std::unique_ptr<Manifests::ParameterItem>>& Parameters() const { return parameters_; }
  URL::ServerList* Servers() const { return serverList_.get(); }
  PathRegistry& Registry() { return registry_; }
  Storage::StorageTracker& Tracker() { return tracker_; }
  System_Streaming::HttpCallback& Http() { return *http_; }

 private:
  std::mutex serversMutex_;  // the servers' use counts and active flags
  std::map<std::string, std::unique_ptr<Manifests::ServerItem>> servers_;
  std::vector<std::string> serverOrder_;
  std::map<std::string, std::unique_ptr<Manifests::ServerPathItem>> serverPaths_;
  std::map<std::string, std::unique_ptr<Manifests::ParameterItem>> parameters_;
  std::map<int32_t, std::unique_ptr<Manifests::FileItem>> files_;
  Lock::RefPtr<URL::ServerList> serverList_;
  PathRegistry registry_;
  Storage::StorageTracker tracker_;
  std::unique_ptr<ManifestRandomNumberGenerator> random_;
  std::unique_ptr<System_Streaming::HttpCallback> http_;
};

// The process-wide manifest information, made on first use; null after ReleaseManifestInfo until
// the next GetManifestInfo. The pointer holds one reference.
ManifestInfo* GetManifestInfo();
void ReleaseManifestInfo();

// How a manifest's text is read.
struct ManifestSource {
  std::string streamingRoot;   // absolute folder the files' paths are joined to
  bool fetchedOverHttp = false;  // refuses "file://" locations
  std::string name;            // what the messages call the manifest
};
// Cuts the text into items and fills the manifest: file items get their full local path, their
// path id, their chunk layout and the active flag; servers get their time slots and join the
// manifest's server list (the "http://" ones, in manifest order). A refused line rejects the
// whole manifest: false, the manifest unchanged, and *error names the line and why.
[[nodiscard]] bool ReadManifest(ManifestInfo* info, const std::string& text, const ManifestSource& source,
                                std::string* error);

}  // namespace Corvanta::Streaming
