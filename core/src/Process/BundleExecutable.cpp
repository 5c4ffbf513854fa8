// The executable a bundle names. Info.plist is data from outside: its executable name must be a
// plain file name inside Contents/MacOS.
#include <plist/plist.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "Process/ProcessInternal.h"

namespace Corvanta::Process::Internal {
namespace {
// 1 MiB; the cap also keeps the size within the uint32_t that the parser call takes.
constexpr size_t kMaxInfoSize = 1u << 20;

std::string PlistExecutableName(const std::string& bundle) {
  std::ifstream file(bundle + "/Contents/Info.plist", std::ios::binary);
  if (!file) return "";
  std::string bytes;
  char chunk[4096];
  // A short last read fails but still leaves bytes in gcount: a 5000-byte file gives 4096, then
  // 904, then 0, which ends the loop.
  while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
    bytes.append(chunk, size_t(file.gcount()));
    if (bytes.size() > kMaxInfoSize) return "";
  }
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
  if (!root) return "";
  std::string name;
  if (plist_get_node_type(root) == PLIST_DICT) {
    plist_t node = plist_dict_get_item(root, "CFBundleExecutable");
    if (node && plist_get_node_type(node) == PLIST_STRING) {
      uint64_t length = 0;
      // Copied because the text belongs to the tree freed below. Taking the length keeps embedded
      // null characters, which PlainName then rejects.
      if (const char* text = plist_get_string_ptr(node, &length)) name.assign(text, size_t(length));
    }
  }
  plist_free(root);
  return name;
}

// Without separators or dot names, the joined path cannot step out of the MacOS folder by its
// text.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}
}  // namespace

bool BundleExecutable(const std::string& bundle, std::string* out) {
  std::string folder = bundle;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Trailing slashes are gone by now, otherwise the fallback below would find an empty last
  // component. A missing, oversized or unparsable plist also ends in that fallback.
  std::string name = PlistExecutableName(folder);
  if (name.empty()) {
    size_t slash = folder.find_last_of('/');
    name = slash == std::string::npos ? folder : folder.substr(slash + 1);
    // "Foo.app" becomes "Foo"; a folder called just ".app" keeps its name, since cutting it would
    // leave nothing.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0) name.resize(name.size() - 4);
  }
  if (!PlainName(name)) return false;
  std::string executable = folder + "/Contents/MacOS/" + name;
  struct stat info;
  // A folder or a missing file gives false, and the caller's string stays untouched.
  if (stat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *out = executable;
  return true;
}

}  // namespace Corvanta::Process::Internal
