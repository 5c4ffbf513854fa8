// The saved-arguments file: a property-list dictionary, application path -> arguments joined by
// "\n", written by a launcher for the programs it starts.
#include <plist/plist.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Corvanta/Error.h"
#include "Corvanta/System.h"
#include "System/SystemInternal.h"

namespace Corvanta::System {
namespace {
// Passes arguments from a launcher to the program it starts, through a file named after the
// launcher's process id. The saving side encodes the dictionary as an XML property list and writes
// it to its own temporary folder or to another user's. The loading side builds the same name from
// its parent's process id and looks up its own bundle path. Loading returns an empty string on
// every failure, so callers cannot tell a missing file from empty arguments.
constexpr size_t kMaxFileSize = 16u << 20;

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// The text belongs to the node, so it is copied out before the caller's root frees the tree.
bool StringValue(plist_t dictionary, const std::string& key, std::string* out) {
  plist_t node = plist_dict_get_item(dictionary, key.c_str());
  if (!node || plist_get_node_type(node) != PLIST_STRING) return false;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  if (!text) return false;
  out->assign(text, size_t(length));
  return true;
}

// The name of the file saved by the given process.
std::string FileName(uint32_t processId) {
  // The name takes 50 characters and a terminator; process 4660 ends it with
  // "-0000000000001234.plist".
  char name[64];
  // The two words of a process serial number; on this system the high word is always 0.
  std::snprintf(name, sizeof name, "com.corvanta.core.arguments-%08X%08X.plist", 0u, unsigned(processId));
  return name;
}

bool Encode(const SavedArguments& dictionary, std::string* out) {
  Plist root(plist_new_dict());
  // The dictionary takes over each new string node, so freeing the root frees them all.
  for (const auto& [application, arguments] : dictionary)
    plist_dict_set_item(root.get(), application.c_str(), plist_new_string(arguments.c_str()));
  char* xml = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &xml, &length);
  if (!xml)
    return Error::Fail(Error::kBadArgument, Error::kCategoryFile, "SaveArguments - cannot encode the property list");
  // The buffer was allocated by libplist: it is copied first, then given back to the library.
  out->assign(xml, length);
  plist_to_xml_free(xml);
  return true;
}
}  // namespace

bool Internal::SavedArgumentsPath(uint32_t processId, std::string* out) {
  std::string folder;
  if (!GetUserFolder(Folder::kTemporary, &folder)) return false;
  *out = folder + "/" + FileName(processId);
  return true;
}

bool SaveArguments(const SavedArguments& dictionary) {
  std::string path, xml;
  if (!Internal::SavedArgumentsPath(uint32_t(getpid()), &path) || !Encode(dictionary, &xml)) return false;
  return Internal::WriteFileAtomically(path, xml.data(), xml.size());
}

bool SaveArgumentsForUser(const SavedArguments& dictionary, uint32_t userId, uint32_t groupId) {
  // The effective user decides, since that is the user whose rights the write would use.
  if (userId == uint32_t(geteuid())) return SaveArguments(dictionary);
  std::string xml;
  if (!Encode(dictionary, &xml)) return false;
  return Internal::WriteUserTemporaryFile(userId, groupId, FileName(uint32_t(getpid())), xml.data(), xml.size());
}

std::string Internal::LoadSavedArgumentsOf(uint32_t launcherProcessId, const std::string& bundlePath) {
  std::string path, bytes;
  if (!SavedArgumentsPath(launcherProcessId, &path)) return "";
  if (!Internal::ReadWholeFile(path.c_str(), &bytes, kMaxFileSize) || bytes.empty()) return "";
  plist_t parsed = nullptr;
  // The size cap on the read keeps this cast from truncating. If parsing fails, parsed stays null
  // and the check below catches it.
  plist_from_memory(bytes.data(), uint32_t(bytes.size()), &parsed);
  Plist root(parsed);
  if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return "";
  std::string value;
  if (StringValue(root.get(), bundlePath, &value)) return value;
  char resolved[PATH_MAX];
  // The path is tried as given first, then with its symbolic links resolved, in case the launcher
  // saved it under the real location.
  if (realpath(bundlePath.c_str(), resolved) && StringValue(root.get(), resolved, &value)) return value;
  return "";
}

std::string LoadSavedArguments() {
  std::string bundle;
  if (!Internal::MainBundlePath(&bundle)) return "";
  // The parent must be the process that saved the file; started through an intermediate process,
  // the program would look for another name.
  return Internal::LoadSavedArgumentsOf(uint32_t(getppid()), bundle);
}

}  // namespace Corvanta::System
