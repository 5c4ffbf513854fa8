// Looking a value up, reading its preference file on the first miss.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Corvanta/File.h"
#include "Corvanta/Installer/Foundation/InstallLog.h"
#include "Registry/RegistryInternal.h"

namespace Corvanta::Installer::Registry {
namespace {

// Far above any preference file; a larger file is left alone like an unreadable one.
constexpr size_t kMaxFileBytes = 64u << 20;

bool ReadWholeFile(const std::string& path, std::string* out) {
  File::Handle* handle = nullptr;
  if (!File::Open(path.c_str(), File::kModeReadExisting, &handle)) return false;
  bool complete = true;
  char chunk[65536];
  for (;;) {
    uint32_t count = sizeof chunk;
    if (!File::Read(handle, chunk, &count) || out->size() + count > kMaxFileBytes) {
      complete = false;
      break;
    }
    if (count == 0) break;
    out->append(chunk, count);
  }
  (void)File::Close(handle);  // the file was only read: its close changes nothing
  return complete;
}

// The number of a '#' record: optional blanks, a sign, digits that fit an int, optional blanks.
bool ParseNumber(const std::string& line, int* number) {
  const char* text = line.c_str();
  while (*text == ' ' || *text == '\t') ++text;
  if (!*text) return false;
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (end == text || errno || value < INT_MIN || value > INT_MAX) return false;
  while (*end == ' ' || *end == '\t' || *end == '\r') ++end;
  if (end != line.c_str() + line.size()) return false;
  *number = int(value);
  return true;
}

// A record name the file may supply: one of its own root and first key component, naming a value.
bool BelongsToFile(const std::string& name, const std::string& prefix) {
  return name.size() > prefix.size() && name.size() <= kMaxNameLength && name.find('\0') == std::string::npos &&
         String::PrefixEqualNoCase(name.c_str(), prefix.c_str(), prefix.size());
}

// Adds the records of one file. Values already in the table win; a record with an unknown type
// character has no value line and leaves an empty entry.
void ParseRecords(const std::string& contents, const std::string& prefix, ValueTable* values) {
  const char* p = contents.data();
  const char* end = p + contents.size();
  while (p < end) {
    char type = *p++;
    const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
    if (!lineEnd) break;  // a name line without its end: the record is lost
    std::string name(p, lineEnd);
    p = lineEnd + 1;
    bool wanted = BelongsToFile(name, prefix) && values->find(name) == values->end();
    Value value;
    if (type == '#') {
      const char* valueEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      std::string line(p, valueEnd ? valueEnd : end);
      p = valueEnd ? valueEnd + 1 : end;
      // A number that cannot be read is no value, not a 0.
      if (!ParseNumber(line, &value.number)) continue;
      value.type = kTypeNumber;
    } else if (type == '$' || type == '@') {
      value.bytes = SRegReadEscaped(&p, end);
      value.type = type == '$' ? kTypeString : kTypeBytes;
    }
    if (wanted) values->emplace(std::move(name), std::move(value));
  }
}

// The file's part of the table key: "<root name>\<first key component>\".
std::string PrefixOf(const std::string& tableKey) {
  size_t first = tableKey.find('\\');
  size_t second = first == std::string::npos ? first : tableKey.find('\\', first + 1);
  return second == std::string::npos ? tableKey : tableKey.substr(0, second + 1);
}

// Said where the user sees it and kept in the install log: the values of the file are not used.
void ReportIgnoredFile(const std::string& path, const std::string& why) {
  const std::string line = "Ignoring the preference file " + path + ": " + why + ".";
  std::fprintf(stderr, "%s\n", line.c_str());
  GetInstallLog().AppendLogLine(line);
}

void LoadFile(Tables& tables, const std::string& requested, const std::string& prefix) REQUIRES(tables.mutex) {
  std::string path = ResolvePreferenceFile(requested);
  struct stat info {};
  const bool exists = lstat(path.c_str(), &info) == 0 || errno != ENOENT;
  const Root* root = RootNamed(prefix.substr(0, prefix.find('\\')));
  std::string why;
  if (root && !IsTrustedPreferenceFile(*root, path, &why)) {
    // Another user wrote it or can still change it: its values are not used, and SRegFlush
    // leaves it, and the folder it is to be made in, as they are.
    tables.untrustedFiles.insert(requested);
    if (exists) ReportIgnoredFile(path, why);
    return;
  }
  if (!exists) return;  // no file: no values
  std::string contents;
  if (!ReadWholeFile(path, &contents)) {
    // Its values stay unknown; SRegFlush must not replace it by the few values known.
    tables.unreadableFiles.insert(requested);
    return;
  }
  ParseRecords(contents, prefix, &tables.values);
}

}  // namespace

Value* SRegFindValue(Tables& tables, const Paths& paths) {
  auto found = tables.values.find(paths.tableKey);
  if (found != tables.values.end()) return &found->second;
  if (tables.loadedFiles.insert(paths.filePath).second) LoadFile(tables, paths.filePath, PrefixOf(paths.tableKey));
  found = tables.values.find(paths.tableKey);
  return found != tables.values.end() ? &found->second : nullptr;
}

Value* SRegFindOrCreateValue(Tables& tables, const Paths& paths) {
  if (Value* value = SRegFindValue(tables, paths)) {
    *value = Value();
    return value;
  }
  return &tables.values[paths.tableKey];
}

}  // namespace Corvanta::Installer::Registry
