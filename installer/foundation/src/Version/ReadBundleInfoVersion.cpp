// The version of a bundle from its Contents/Info.plist, read with libplist (XML or binary form).
// The dictionary is data from outside: its size is bounded and its numbers must fit 32 bits.
#include <plist/plist.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/Version.h"

namespace Corvanta::Installer::Version {
namespace {
// Applies to the bundle path as given, before "/Contents/Info.plist" is added.
constexpr size_t kMaxPathLength = 1023;
// 1048576 bytes, which keeps the casts of the size to 32 bits exact.
constexpr uint64_t kMaxInfoSize = 1u << 20;

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

struct HandleCloser {
  void operator()(File::Handle* handle) const { (void)File::Close(handle); }  // read only: nothing to lose
};

// After a failed read *out already has its new size, so its content counts only when this returns
// true.
bool ReadWholeFile(const std::string& path, std::string* out) {
  File::Handle* raw = nullptr;
  if (!File::Open(path.c_str(), File::kModeReadExisting, &raw)) return false;
  std::unique_ptr<File::Handle, HandleCloser> handle(raw);
  File::Info info;
  if (!File::GetInfo(handle.get(), &info) || info.size == 0 || info.size > kMaxInfoSize) return false;
  out->resize(size_t(info.size));
  return File::ReadExact(handle.get(), out->data(), uint32_t(info.size));
}

// Takes the path by value because it rewrites it: "\Apps\Demo.app\" becomes "/Apps/Demo.app". A
// lone "/" stays.
Plist ReadInfoDictionary(std::string bundle) {
  if (bundle.size() > kMaxPathLength) return nullptr;
  for (char& c : bundle)
    if (c == '\\') c = '/';
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  std::string bytes;
  if (!ReadWholeFile(bundle + "/Contents/Info.plist", &bytes)) return nullptr;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), uint32_t(bytes.size()), &root);
  // Takes ownership before the type test, so a root that is no dictionary is freed on the early
  // return.
  Plist dictionary(root);
  if (!root || plist_get_node_type(root) != PLIST_DICT) return nullptr;
  return dictionary;
}

bool StringValue(plist_t dictionary, const char* key, std::string* out) {
  plist_t node = plist_dict_get_item(dictionary, key);
  if (!node || plist_get_node_type(node) != PLIST_STRING) return false;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  if (!text) return false;
  // Copied because the text belongs to the node and goes when the dictionary is freed.
  out->assign(text, size_t(length));
  return true;
}

// One "%d": blanks, an optional sign and digits, within 32 bits.
bool ScanNumber(const char*& p, int32_t* value) {
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Set before the sign, so that strtoll sees it; the digit test below refuses "+ 5".
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  // strtoll sets errno on overflow but doesn't clear it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(start, &end, 10);
  // 3000000000 fits a long long and is refused here.
  if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return false;
  *value = int32_t(n);
  p = end;
  return true;
}

// What "%d.%d.%d.%d" reads: the count of leading numbers, each after a '.' but the first.
int ScanParts(const std::string& text, int32_t parts[4]) {
  const char* p = text.c_str();
  int count = 0;
  // "1.2.x" gives 2 and "1.2.3b4" gives 3. Text after a fourth number is ignored, so "1.2.3.4.5"
  // gives 4.
  for (; count < FileVersion::Size(); ++count) {
    if (count > 0) {
      if (*p != '.') break;
      ++p;
    }
    if (!ScanNumber(p, &parts[count])) break;
  }
  return count;
}
}  // namespace

// Prefers CorvantaFileVersion, which must have all four parts, then takes CFBundleVersion with at
// least one: "10.4" gives 10, 4, 0, 0. When it returns false, all parts are 0.
bool ReadBundleInfoVersion(const std::string& bundlePath, int32_t parts[4]) {
  for (int i = 0; i < FileVersion::Size(); ++i) parts[i] = 0;
  Plist dictionary = ReadInfoDictionary(bundlePath);
  if (!dictionary) return false;
  std::string text;
  if (StringValue(dictionary.get(), "CorvantaFileVersion", &text) && ScanParts(text, parts) == 4) return true;
  // A partial first scan leaves its numbers behind: after "1.2.3", a CFBundleVersion of "7" would
  // otherwise read as 7.2.3.0.
  for (int i = 0; i < FileVersion::Size(); ++i) parts[i] = 0;
  return StringValue(dictionary.get(), "CFBundleVersion", &text) && ScanParts(text, parts) >= 1;
}

// Reads and parses the file anew on each call. *out changes only when the key holds a string.
bool ReadBundleInfoString(const std::string& bundlePath, const char* key, std::string* out) {
  Plist dictionary = ReadInfoDictionary(bundlePath);
  return dictionary && key && out && StringValue(dictionary.get(), key, out);
}

}  // namespace Corvanta::Installer::Version
