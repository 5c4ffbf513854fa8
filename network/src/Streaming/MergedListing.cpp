// The directory walk (op 20) of the streaming layer: what is on disk, merged with the manifest's
// files and folders below the directory, in name order.
#include <map>
#include <string>

#include "Corvanta/String.h"
#include "Streaming/StreamingInternal.h"

namespace Corvanta::Streaming::Internal {
namespace {
constexpr size_t kNameRoom = 1024;

using Entries = std::map<std::string, uint32_t>;  // name -> is-directory, byte-wise order

uint8_t CollectLocalEntry(const File::DirEntry* entry) {
  (*static_cast<Entries*>(entry->context))[entry->name ? entry->name : ""] = entry->isDirectory;
  return 1;
}
}  // namespace

uint8_t MergedListing(File::Layer* self, File::Request* request) {
  if (!StreamingIsEnabled() || !request->path || !request->callback) return File::PassDown(self, request);
  ManifestInfo* manifest = GetManifestInfo();
  Entries entries;
  File::Request local = *request;
  local.callback = CollectLocalEntry;
  local.callbackContext = &entries;
  // A folder that exists only in the manifest still lists.
  (void)File::PassDown(self, &local);
  for (const std::string& name : manifest->ListFiles(request->path)) entries.emplace(name, 0);
  for (std::string folder : manifest->ListSubdirectories(request->path)) {
    // A nested folder shows as its first component, as a folder on disk would.
    folder.resize(folder.find('/'));
    if (!folder.empty()) entries.emplace(folder, 1);  // an entry found on disk keeps its kind
  }
  std::string directory = request->path;
  for (char& c : directory)
    if (c == '\\') c = '/';
  char name[kNameRoom];
  for (const auto& [entryName, isDirectory] : entries) {
    String::CopyBounded(name, entryName.c_str(), sizeof name);
    File::DirEntry entry{directory.c_str(), name, request->callbackContext, isDirectory};
    if (!request->callback(&entry)) return 0;
  }
  return 1;
}

}  // namespace Corvanta::Streaming::Internal
